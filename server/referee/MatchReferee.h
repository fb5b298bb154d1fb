#pragma once
// The referee of the matches of one room. It holds the match's position in the rules core,
// its turn clock and its committed dice, and sees every event a member raises before the room
// relays it: a roll request, a move and a turn end are checked against the held state; an
// illegal one is refused to its sender with a reason and never relayed. Rolls are drawn here
// (DiceStream) and go to every member, the roller included; at the end the seed is revealed.
//
// Pure logic without I/O or threads: the host calls it on the room's own loop (the network
// server) or thread (the in-process hub) and hands `out` to the room's members; it keeps
// the clock by calling onClock at deadline().
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "rules/MatchMachine.h"
#include "fairdice/DiceStream.h"
#include "fairdice/MatchRecord.h"
#include "replay/MatchReplay.h"
#include "replay/ReplayCodec.h"
#include "server/rooms/Room.h"

namespace quorvana::server::referee {

using Clock = std::chrono::steady_clock;

// Why an event was refused; each has a stable code (the first field of the refusal).
enum class Refusal {
  NotStarted,      // no match runs in the room
  NotYourTurn,     // another player is on turn, or the sender does not play that seat
  ForgedSender,    // the event names a player the sender is not
  RollNotAwaited,  // a roll asked for while a move or the turn's end is awaited
  MoveNotAwaited,  // a move while a roll or the turn's end is awaited
  PawnMayNotMove,  // that pawn may not move by that roll
  WrongValue,      // the move's value is not the roll's
  RollValue,       // a device sent a dice value: only the referee rolls
  RefereeOnly,     // a code only the referee sends
  Malformed,       // the content is not what the code carries
  ServerPlays,     // the server plays this turn (its ring ran out): the player is back from the next
};
const char* refusalCode(Refusal refusal);
const char* refusalReason(Refusal refusal);

struct RefereeSettings {
  std::chrono::milliseconds ring{20000};  // a turn's time on the devices' rings
  std::chrono::milliseconds grace{2000};  // for the network
  int refusalsBeforeClose = 10;           // refusals in one match that close a device
  std::chrono::milliseconds seatHold{60000};  // a dropped player's seat waits for him this long (a
                                              // room's property "sh" in seconds, 10-600, sets its own)
  std::chrono::milliseconds autoStep{1500};   // the pace of the steps the server plays for a seat
  int autoTurnsBeforeComputer = 3;            // AUTO turns in a row before the computer plays the seat
  // Where each match's seed comes from: the system's CSPRNG unless a test replays a match.
  std::function<fairdice::Seed()> seedSource;
};

class MatchReferee {
 public:
  // `log` receives one line per noteworthy step ("referee_resync room=... ...").
  using Log = std::function<void(const std::string& event, const std::vector<std::pair<std::string, std::string>>& fields)>;
  // Test seam for a dishonest server: may change a drawn value before it is sent.
  using DrawHook = std::function<int(std::uint64_t n, int faces, int value)>;
  // Where a finished match goes: its whole record (set-up, dice, every step with its time,
  // finishing order and places; stake and prizes are the host's to fill), once per match.
  using Recorder = std::function<void(replay::MatchReplay record)>;

  explicit MatchReferee(RefereeSettings settings = {}, Log log = {});

  enum class Fate { Relay, Handled };
  // An event `sender` raised in `room`. Relay: none of the referee's business, the room relays
  // it as usual. Handled: the referee relayed, answered or refused it into `out`.
  Fate onEvent(rooms::Room& room, rooms::PeerId sender, int code, const rooms::EventContent& content,
               rooms::Outbox& out, Clock::time_point now);
  // A member left (call before the room forgets it): its seat stops playing.
  void onLeft(rooms::Room& room, rooms::PeerId peer, rooms::Outbox& out, Clock::time_point now);
  // A member's connection was lost without a leave (call before the room forgets it): a seat
  // of a running match is held for its player (seatHold), its turns played as the away policy
  // says; past the hold the computer plays it to the end, keeping its pawns and place. True
  // when a seat is held; false when the drop counts as a leave (no match, or a device closed
  // for its refusals).
  bool onDropped(rooms::Room& room, rooms::PeerId peer, rooms::Outbox& out, Clock::time_point now);

  // Why a rejoin is refused.
  enum class RejoinRefusal { None, NotYourSeat, MatchOver, SeatLeft };
  // May the account `name` take its seat back now (it is not a member of the room)?
  RejoinRefusal mayRejoin(const std::string& name) const;
  // `peer` (just joined as the seat's account, mayRejoin said None) takes its seat back: it
  // gets the match as the referee holds it (Resume), every member the seat's new state.
  void onRejoined(rooms::Room& room, rooms::PeerId peer, rooms::Outbox& out, Clock::time_point now);
  // The accounts whose seats wait for them: dropped, held or played by the computer since, in
  // a running match. A host lists them so that their devices find the way back.
  std::vector<std::string> heldAccounts() const;
  // A chat line of the match (the last few go to a player who comes back).
  void noteChat(const rooms::Room& room, rooms::PeerId sender, int code, const rooms::EventContent& content);
  // The turn clock.
  // The next due step of the clock: the turn's or a dropped seat's hold's end.
  std::optional<Clock::time_point> deadline() const;
  // When the ring runs out the server plays the seat's turn (AUTO), at its own pace.
  void onClock(rooms::Room& room, rooms::Outbox& out, Clock::time_point now);

  // Devices that passed the refusal limit; the host closes them (and forgets them here).
  std::vector<rooms::PeerId> takeDevicesToClose();

  bool running() const { return machine_ && !machine_->over(); }
  // The room's matches so far (the one running, or the last, is this number).
  int matchNumber() const { return matches_; }
  // The player id of each seat of the current match, in seat order.
  std::vector<std::string> seatNames() const {
    std::vector<std::string> names;
    for (const auto& seat : seats_) names.push_back(seat.name);
    return names;
  }
  static bool computerSeat(const std::string& name);
  // The held position (a fresh board before the first match).
  const rules::BoardState& state() const;
  int seatOnTurn() const { return machine_ ? machine_->turn() : -1; }
  std::vector<int> finishingOrder() const { return machine_ ? machine_->finishedOrder() : std::vector<int>{}; }
  // The dice of the match so far (the seed only once revealed), as a device checks them.
  fairdice::MatchRecord record() const;
  std::size_t drawCount() const { return draws_.size(); }
  void setDrawHook(DrawHook hook) { drawHook_ = std::move(hook); }
  void setRecorder(Recorder recorder) { recorder_ = std::move(recorder); }
  // The running (or last) match's set-up and steps so far, without its dice's seeds: what a
  // spectator is shown. The steps' times count from startedAt().
  const replay::MatchReplay& progress() const { return replay_; }
  Clock::time_point startedAt() const { return startedAt_; }
  // Bytes this referee holds beyond its own object (for the memory figure of a match).
  std::size_t heldBytes() const;

 private:
  struct Seat {
    std::string name;
    bool bot = false;
    rooms::PeerId peer = 0;  // 0: a computer seat, or gone
    std::string clientSeed;
    bool dropped = false;         // its connection was lost; the seat waits for its player
    bool left = false;            // its player left: the seat no longer plays
    bool computerPlays = false;   // the computer plays its turns until the player acts again
    int autoTurns = 0;            // AUTO turns in a row
    Clock::time_point heldUntil;  // a dropped seat's hold ends here (then the computer plays it)
  };
  struct ChatLine {
    int code;
    std::string sender;
    rooms::EventContent content;
  };

  void start(rooms::Room& room, rooms::PeerId sender, const std::string& seatList, rooms::Outbox& out, Clock::time_point now);
  void refuse(rooms::Room& room, rooms::PeerId sender, int code, Refusal refusal, rooms::Outbox& out);
  // A refusal that does not count towards the close: a player late for a turn the server played.
  void refuseUncounted(rooms::Room& room, rooms::PeerId sender, int code, Refusal refusal, rooms::Outbox& out);
  // The sender may act for `seat`: his own human seat, or a computer seat when he is the master.
  bool actsFor(const rooms::Room& room, rooms::PeerId sender, int seat) const;
  int seatOf(rooms::PeerId peer) const;
  void rollRequest(rooms::Room& room, rooms::PeerId sender, const rooms::EventContent& content, rooms::Outbox& out,
                   Clock::time_point now);
  void pawnMove(rooms::Room& room, rooms::PeerId sender, const rooms::EventContent& content, rooms::Outbox& out,
                Clock::time_point now);
  void turnEnd(rooms::Room& room, rooms::PeerId sender, const rooms::EventContent& content, rooms::Outbox& out,
               Clock::time_point now);
  void readyToPlay(rooms::Room& room, rooms::PeerId sender, const rooms::EventContent& content, rooms::Outbox& out);
  // Draws the next value of the stream (fixing the client seeds at the first draw), tells
  // every member with `code` and gives it to the machine.
  void draw(rooms::Room& room, int code, int faces, rooms::Outbox& out, Clock::time_point now);
  // After a roll: a computer seat moves (or ends its turn) at once; a human is awaited.
  void afterRoll(rooms::Room& room, rooms::Outbox& out, Clock::time_point now);
  // After a move: the next roll, the Arrow bonus, the turn's end or the match's end.
  void afterMove(rooms::Room& room, int seat, rooms::Outbox& out, Clock::time_point now);
  // Passes the turn of `seat` for `reason`; announce: tell every member (the server played the turn).
  void pass(rooms::Room& room, int seat, rules::PassReason reason, rooms::Outbox& out, Clock::time_point now,
            bool announce);
  // The next step is awaited: the turn clock is set (the ring, or the server's pace when it
  // plays the seat on turn); a turn that changed hands ends and begins here.
  void awaitStep(rooms::Room& room, rooms::Outbox& out, Clock::time_point now);
  // How long the server waits before each step it plays itself.
  Clock::duration serverPace(const rooms::Room& room) const;
  // The turn of the seat on turn began: the server plays it when the computer plays that seat.
  void turnBegan(rooms::Room& room, rooms::Outbox& out, Clock::time_point now);
  // One step the server plays for the seat on turn: a roll, the computer's move or the turn end.
  void serverStep(rooms::Room& room, rooms::Outbox& out, Clock::time_point now);
  // The seat's player acted himself: its AUTO count starts again, the computer stops playing it.
  void playerActs(rooms::Room& room, int seat, rooms::Outbox& out);
  // Tells every member the seat's state ("here", "away" with the hold's seconds left, "computer").
  void sendSeatState(rooms::Room& room, int seat, rooms::Outbox& out, Clock::time_point now);
  void takeBack(rooms::Room& room, rooms::PeerId sender, const rooms::EventContent& content, rooms::Outbox& out);
  // The match as held, for a device that comes back (a JSON object as text).
  std::string resumeText(int seat, Clock::time_point now) const;
  void endMatch(rooms::Room& room, rooms::Outbox& out);
  // From the referee to every member, the roller included.
  void sendAll(rooms::Room& room, int code, rooms::EventContent content, rooms::Outbox& out);
  // A checked event of `sender`, to the others as the room would relay it.
  void relayFrom(rooms::Room& room, rooms::PeerId sender, int code, rooms::EventContent content, rooms::Outbox& out);
  void note(const std::string& event, std::vector<std::pair<std::string, std::string>> fields) const;
  // A step the machine took, for the match's record.
  void logStep(replay::StepKind kind, int seat, int value, Clock::time_point now);

  RefereeSettings settings_;
  Log log_;
  DrawHook drawHook_;
  Recorder recorder_;
  int matches_ = 0;
  std::string room_;
  std::vector<Seat> seats_;
  std::optional<rules::MatchMachine> machine_;
  // Seats (a bit each) whose last move finished them: the machine passed their turns at once,
  // and their devices' turn ends, still to come (perhaps after others finished, or after the
  // end), are relayed rather than refused.
  unsigned finishedTurnEndsDue_ = 0;
  fairdice::Seed seed_{};
  std::optional<fairdice::DiceStream> stream_;
  fairdice::MatchRecord record_;  // without its draws: those are packed in draws_
  // One byte a draw (a match has a few hundred): value in bits 0-2, an Arrow bonus in bit 3,
  // the seat in bits 4-5; draw n is entry n - 1.
  std::vector<std::uint8_t> draws_;
  // The running match's record without its dice (record_ and draws_ hold those).
  replay::MatchReplay replay_;
  Clock::time_point startedAt_{};
  std::optional<Clock::time_point> deadline_;
  std::map<rooms::PeerId, int> refusals_;
  std::vector<rooms::PeerId> toClose_;
  std::vector<rooms::PeerId> closedForRefusals_;  // their drop is a leave
  // The server plays the turn of the seat on turn (its ring ran out, or the computer plays it).
  bool serverPlays_ = false;
  bool autoTurn_ = false;  // that turn is an AUTO turn (it counts towards the computer taking over)
  int turnSeat_ = -1;      // the seat whose turn began last
  std::vector<ChatLine> chat_;  // the match's last chat lines, oldest first
  std::chrono::milliseconds seatHold_{60000};  // this match's: the room's own or the settings'
};

}  // namespace quorvana::server::referee
