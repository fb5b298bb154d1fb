/*
 * Defines the settings and tables that need run-time construction. Service settings are read from
 * the environment once, during static initialization, so later changes to the variables have no
 * effect and static initializers elsewhere must not rely on these values.
 */
#include "state/StaticStrings.h"

#include <cstdlib>

namespace quorvana {

std::string serviceSetting(const char* name, const char* fallback) {
  const std::string variable = std::string("QUORVANA_") + name;
  const char* value = std::getenv(variable.c_str());
  // A variable set to empty text counts as unset.
  return value && *value ? value : fallback;
}

const std::string StaticStrings::BackendTitleID = serviceSetting("BACKEND_TITLE_ID", "5A1F3");
const std::string StaticStrings::RealtimeAppID = serviceSetting("REALTIME_APP_ID", "3f6c2a71-9b0e-4d5a-8c1f-27e4b9d06a13");
const std::string StaticStrings::ChatAppID = serviceSetting("CHAT_APP_ID", "b84d1e02-6f3a-4c7b-9e25-0d1a7c3f58e6");
const std::string StaticStrings::addCoinsHackString = serviceSetting("ADD_COINS_CODE", "");
namespace {
// A setting that is not a whole number in range keeps the default.
int videoRewardSetting() {
  const std::string text = serviceSetting("REWARD_FOR_VIDEO_AD", "100");
  try {
    std::size_t used = 0;
    const int value = std::stoi(text, &used);
    // stoi stops at the first character that cannot continue the number, so `used` must reach the
    // end: "50" passes, "50x" gives 100. Text with no number, or one too large for int, throws and
    // also ends at 100.
    if (used == text.size() && value >= 0 && value <= 100000) return value;
  } catch (...) {
  }
  return 100;
}
}  // namespace
const int StaticStrings::rewardForVideoAd = videoRewardSetting();

// Same amounts in the same order as bidValues; change both together.
const std::array<std::string, 8> StaticStrings::bidValuesStrings{"50", "100", "200", "400", "500", "800", "1000", "1500"};

const std::array<std::string, 19> StaticStrings::chatMessages{
    "Please don't kill", "Play Fast", "I will eat you", "You are good", "Well played", "Today is your day", "Hehehe",
    "Unlucky", "Thanks", "Yeah", "Remove Blockade", "Good Game", "Oops", "Today is my day", "All the best", "Hi",
    "Hello", "Nice move", "I have to leave"};

const std::array<std::string, 6> StaticStrings::chatNames{"Motivate", "Emoticons", "Cheers", "Gags", "Laughing", "Talking"};

// Row i holds the phrases of chatNames[i], so the rows and names must keep the same order.
const std::array<std::array<std::string, 6>, 6> StaticStrings::chatMessagesExtended{{
    {"Never give up", "You can do it", "I know you have it in you!", "You play like a pro!", "You can win now!", "You're great!"},
    {":)", ":(", ":o", ";D", ":P", ":|"},
    {"Keep it going", "Go opponents!", "Fabulastic", "You're awesome", "Best shot ever", "That was amazing"},
    {"OMG", "LOL", "ROFL", "O'RLY?!", "CYA", "YOLO"},
    {"Hahaha!!!", "Ho ho ho!!!", "Mwhahahaa", "Jejeje", "Booooo!", "Muuuuuuuhhh!"},
    {"Yes", "No", "I don't know", "Maybe", "Definitely", "Of course"},
}};

}  // namespace quorvana
