#pragma once
// The way a device's record writes reach the backend. Without one, MyPlayerData::UpdateUserData
// patches the local copy and sends the changes at once; the online manager installs a writer
// (World::setSingle<PlayerDataWriter>) that keeps writes in order and sends coin changes as
// changes, and removes it (a null writer) when it goes.
#include "platform/services/BackendService.h"

namespace quorvana {

class MyPlayerData;

class PlayerDataWriter {
 public:
  virtual ~PlayerDataWriter() = default;
  // Takes over one UpdateUserData call of `record`: the local patch and the backend write.
  virtual void write(MyPlayerData& record, const UserData& changes) = 0;
};

}  // namespace quorvana
