#pragma once
// The game's compiled-in configuration: service identifiers, the economy, the stake table,
// chat phrases and their packs, share and prompt texts, preference key names. Read-only.
#include <array>
#include <string>

namespace quorvana {

struct StaticStrings {
  // ---- service identifiers (deployment settings; see serviceSetting())
  static const std::string BackendTitleID;  // 5 hexadecimal characters
  static const std::string RealtimeAppID;   // GUID
  static const std::string ChatAppID;       // GUID
  static constexpr const char* AndroidPackageName = "com.quorvana";

  // ---- timing
  static constexpr float WaitTimeUntilStartWithBots = 5.0f;
  // A player who asked to wait for people: computers fill no seat before this many seconds
  // after the room was joined.
  static constexpr float LongestWaitForHumans = 60.0f;
  static constexpr float disconnectTimeout = 0.2f;
  static constexpr float disconnectTimeoutLong = 300.0f;

  // ---- economy
  static constexpr int initCoinsCountGuest = 5000;
  static constexpr int initCoinsCountFacebook = 20000;
  static constexpr int CoinsForLinkToFacebook = 15000;
  static constexpr int rewardCoinsForFriendInvite = 250;
  static constexpr int rewardCoinsForShareViaFacebook = 50;
  // Coins for one rewarded video watched to its end (the menu's "1 Video = N Coins"): 100,
  // or the deployment setting QUORVANA_REWARD_FOR_VIDEO_AD (a whole number 0 to 100000).
  static const int rewardForVideoAd;
  static constexpr bool hideCoinsTabInShop = false;
  static constexpr bool isFourPlayerModeEnabled = true;
  // Interstitials after a match: at most one every this many finished matches of a session
  // (so never after its first), and only once its result has been on screen this long.
  static constexpr int matchesPerInterstitial = 3;
  static constexpr double resultSecondsBeforeInterstitial = 2.0;
  // Entered as a new nickname it adds coins instead of renaming; a deployment setting
  // ("QUORVANA_ADD_COINS_CODE"), so no build carries a fixed code.
  static const std::string addCoinsHackString;

  // ---- stake table
  static constexpr std::array<int, 8> bidValues{50, 100, 200, 400, 500, 800, 1000, 1500};
  static const std::array<std::string, 8> bidValuesStrings;

  // ---- sharing and invitations
  static constexpr const char* facebookShareLinkTitle = "I'm playing Quorvana!. Available on Android and iOS.";
  static constexpr const char* SharePrivateLinkMessage = "Join me in Quorvana. My PRIVATE ROOM CODE is:";
  static constexpr const char* SharePrivateLinkMessage2 = "Download Quorvana from:";
  static constexpr const char* ShareScreenShotText =
      "I finished game in Quorvana. It's my score :-) Join me and download Quorvana:";
  static constexpr const char* facebookInviteMessage = "Come play this great game!";

  // ---- free fortune-wheel spin notification
  static constexpr const char* notificationTitle = "Quorvana";
  static constexpr const char* notificationMessage = "Get your FREE fortune spin!";

  // ---- in-match prompts
  static constexpr const char* runOutOfTime = "ran out of time";
  static constexpr const char* waitingForOpponent = "Waiting for your opponent";
  static constexpr const char* youAreBreaking = "You start, good luck";
  static constexpr const char* opponentIsBreaking = "is starting";
  static constexpr const char* IWantPlayAgain = "I want to play again!";
  static constexpr const char* cantPlayRightNow = "Can't play right now";
  static constexpr const char* offlineModePlayer1Name = "Player 1";
  static constexpr const char* offlineModePlayer2Name = "Player 2";

  // ---- local preference keys
  static constexpr const char* SoundsKey = "EnableSounds";
  static constexpr const char* VibrationsKey = "EnableVibrations";
  static constexpr const char* NotificationsKey = "EnableNotifications";
  static constexpr const char* FriendsRequestesKey = "EnableFriendsRequestes";
  static constexpr const char* PrivateRoomKey = "EnablePrivateRoomRequestes";
  // 1: friends may watch the private matches this device hosts (rooms made with "sw" = 1); 0
  // or absent: they may not. Not an "Enable" key: it holds what its name says.
  static constexpr const char* AllowWatchingKey = "AllowWatching";
  static constexpr const char* PrefsPlayerRemovedAds = "UserRemovedAds";

  // ---- chat
  static const std::array<std::string, 19> chatMessages;
  static const std::array<std::string, 6> chatNames;
  static constexpr std::array<int, 6> chatPrices{1000, 5000, 10000, 50000, 100000, 250000};
  static const std::array<std::array<std::string, 6>, 6> chatMessagesExtended;
  static constexpr std::array<int, 5> emojisPrices{1000, 5000, 10000, 50000, 100000};
};

// A deployment setting from the environment ("QUORVANA_" + name), or `fallback`.
std::string serviceSetting(const char* name, const char* fallback);

}  // namespace quorvana
