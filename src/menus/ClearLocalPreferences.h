#pragma once
// The clear button of the settings: deletes every preference, the e-mail password with them.
#include "platform/core/Component.h"

namespace quorvana {

class ClearLocalPreferences : public Component {
 public:
  void clear();
};

}  // namespace quorvana
