#pragma once
// Names parameterised board tests after their case's `name` field.
#include <gtest/gtest.h>

#include <string>

namespace quorvana {

template <class Case>
std::string caseName(const ::testing::TestParamInfo<Case>& param) {
  return param.param.name;
}

}  // namespace quorvana
