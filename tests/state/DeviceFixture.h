#pragma once
// One device for the state tests: a world that is current, with a recording backend.
#include <gtest/gtest.h>

#include <memory>

#include "platform/core/World.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/RecordingBackend.h"

namespace quorvana::testing {

struct DeviceFixture : ::testing::Test {
  World world;
  WorldScope scope{world};
  std::shared_ptr<RecordingBackend> backend = std::make_shared<RecordingBackend>(world, "me");
  void SetUp() override { services(world).backend = backend; }
};

}  // namespace quorvana::testing
