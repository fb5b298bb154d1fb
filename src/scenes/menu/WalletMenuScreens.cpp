/*
 * Builds the deposit, withdrawal and transfer screens of the wallet and the row of menu buttons
 * that shows them. The screens share a frame and a few field builders; each then adds its own
 * controller to the layer and stores handles to its input fields and message line there. SEND
 * calls the controller's SendDataToAPI, which works from those handles. The screens must be built
 * before the opening buttons, because the buttons look them up by name.
 */
#include "scenes/menu/WalletMenuScreens.h"

#include <string>
#include <vector>

#include "menus/WalletScreens.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/ui/Dropdown.h"
#include "scenes/shared/SceneLook.h"
#include "scenes/shared/SceneNodes.h"
#include "wallet/WalletButtons.h"

namespace quorvana {
namespace {

// The account types a player may pay from or be paid to, with the details a deposit shows.
struct AccountType {
  // Shown as the dropdown's option, and part of the node name of the matching details label on the
  // deposit screen.
  const char* name;
  // Text for the player; the deposit screen makes one hidden label from each.
  const char* details;
};
// One list feeds both the dropdown's options and the deposit details, so option i and details
// label i belong to the same type. Keep it that way: reordering here moves both together, while a
// second list could drift apart.
const std::vector<AccountType>& accountTypes() {
  static const std::vector<AccountType> kTypes = {
      {"Bank transfer", "Pay to the operator's bank account; put your player id as the reference."},
      {"Mobile money", "Send to the operator's mobile money number; keep the receipt number."},
      {"Crypto wallet", "Send to the operator's wallet address; the transaction hash is the number."}};
  return kTypes;
}

// A hidden full-screen layer with a window, its heading and a CLOSE button that hides it.
GameObject& walletScreen(World& world, GameObject& screenRoot, const std::string& name, const std::string& heading,
                         GameObject*& window) {
  // The layer starts inactive and must be shown by an opener. Its translucent backdrop lets the
  // menu shine through behind the window.
  GameObject& layer = sceneNode(world, &screenRoot, name, false);
  look::fullScreen(layer, {0.05f, 0.07f, 0.12f, 0.55f});
  window = &look::place(sceneNode(world, &layer, "Window"), {0, 0}, {640, 1000});
  look::paint(*window, "window", look::kPanel);
  look::label(world, window, "Heading", heading, {0, 440}, {600, 70}, 40, look::kInk, true);
  // The callback keeps a handle rather than the reference, so a tap after the layer is gone has no
  // effect.
  const ObjectHandle handle = layer.handle();
  look::button(world, window, "CloseButton", "CLOSE", {0, -430}, {300, 80}, look::kMuted, [handle] {
    if (GameObject* l = handle.get()) l->SetActive(false);
  });
  return layer;
}

// Returns a handle, since the controllers read the typed text from the field later, when SEND is
// tapped.
ObjectHandle inputField(World& world, GameObject* window, const std::string& name, float y, const std::string& placeholder) {
  GameObject& object = sceneText(world, window, name);
  look::field(object, {0, y}, {560, 76}, placeholder);
  return object.handle();
}

// A choice without a drop-down list: the whole field is one button, and each tap moves to the next
// account type. The arrow text is only a hint and has no action of its own.
ObjectHandle accountTypeChoice(World& world, GameObject* window, float y) {
  GameObject& object = look::place(sceneNode(world, window, "AccountType"), {0, y}, {560, 76});
  look::paint(object, "field", look::kField);
  GameObject& label = look::label(world, &object, "Label", {}, {-30, 0}, {480, 60}, 28, look::kInk);
  look::label(world, &object, "Arrow", "NEXT >", {225, 0}, {110, 60}, 20, look::kPrimary, true);
  auto& dropdown = object.AddComponent<Dropdown>();
  for (const AccountType& type : accountTypes()) dropdown.options.emplace_back(type.name);
  dropdown.label = label.handle();
  // Must come after the options and the label are set, as it writes the chosen option into that
  // label; called earlier it would have nothing to show or nowhere to show it.
  dropdown.showChosen();
  Ref<Dropdown> ref(&dropdown);
  object.AddComponent<Button>().addListener([ref] {
    if (Dropdown* d = ref.get()) d->next();
  });
  return object.handle();
}

// The line starts empty and its handle goes to the screen's controller as infotext, for what it
// has to tell the player.
ObjectHandle message(World& world, GameObject* window, float y) {
  GameObject& object = sceneText(world, window, "InfoText");
  look::place(object, {0, y}, {580, 90});
  look::write(object, {}, 24, look::kPrimary, true);
  return object.handle();
}

// A template because the three controllers are separate types that share the method name
// SendDataToAPI; a new screen needs nothing more than that method to use this button.
template <class Screen>
void sendButton(World& world, GameObject* window, Screen& screen, float y) {
  Ref<Screen> ref(&screen);
  look::button(world, window, "SendButton", "SEND", {0, y}, {440, 96}, look::kGo, [ref] {
    if (Screen* s = ref.get()) s->SendDataToAPI();
  });
}

void buildDeposit(World& world, GameObject& screenRoot) {
  GameObject* window = nullptr;
  GameObject& layer = walletScreen(world, screenRoot, "DepositScreen", "Deposit", window);
  auto& screen = layer.AddComponent<DepostApi>();
  look::label(world, window, "Note", "The wallet operator approves each deposit.", {0, 375}, {600, 40}, 22, look::kMuted);
  screen._InputFieldwallet = inputField(world, window, "WalletAddress", 290, "Your wallet address");
  screen._InputFieldamount = inputField(world, window, "Amount", 195, "Amount");
  screen._accounttype = accountTypeChoice(world, window, 100);
  // The details labels all lie at the same place, so they start hidden and at most one should be
  // visible at a time. They are pushed in the order of the account types, which makes the
  // dropdown's index usable as an index into accountInformation.
  for (const AccountType& type : accountTypes()) {
    GameObject& part = look::label(world, window, std::string("Details ") + type.name, type.details, {0, 10}, {580, 80}, 22,
                                   look::kMuted);
    part.SetActive(false);
    screen.accountInformation.push_back(part.handle());
  }
  screen._InputFieldtransation = inputField(world, window, "TransactionNumber", -80, "Transaction number");
  sendButton(world, window, screen, -190);
  screen.infotext = message(world, window, -300);
}

// Like the deposit, but without a transaction number and payment details, since here the operator
// pays the player. SEND and the message line move up into the space this frees.
void buildWithdrawal(World& world, GameObject& screenRoot) {
  GameObject* window = nullptr;
  GameObject& layer = walletScreen(world, screenRoot, "WithdrawScreen", "Withdraw", window);
  auto& screen = layer.AddComponent<WithdrawApi>();
  look::label(world, window, "Note", "The wallet operator approves each withdrawal.", {0, 375}, {600, 40}, 22, look::kMuted);
  screen._InputFieldwallet = inputField(world, window, "WalletAddress", 290, "Wallet address to pay to");
  screen._InputFieldamount = inputField(world, window, "Amount", 195, "Amount (whole coins)");
  screen._accounttype = accountTypeChoice(world, window, 100);
  sendButton(world, window, screen, -20);
  screen.infotext = message(world, window, -140);
}

// A transfer between players needs no account type, just the receiver and the amount.
void buildTransfer(World& world, GameObject& screenRoot) {
  GameObject* window = nullptr;
  GameObject& layer = walletScreen(world, screenRoot, "TransferScreen", "Transfer", window);
  auto& screen = layer.AddComponent<Transferapi>();
  look::label(world, window, "Note", "Coins go to another player at once.", {0, 375}, {600, 40}, 22, look::kMuted);
  screen._InputFieldwallet = inputField(world, window, "Receiver", 290, "Receiver's number");
  screen._InputFieldamount = inputField(world, window, "Amount", 195, "Amount (whole coins)");
  sendButton(world, window, screen, 80);
  screen.infotext = message(world, window, -40);
}

}  // namespace

// The order matters: each button below looks up its screen among the children of `screenRoot` and
// uses the result without a null check, so all three must exist by then.
void buildWalletMenuScreens(World& world, GameObject& screenRoot, GameObject& menuCanvas) {
  buildDeposit(world, screenRoot);
  buildWithdrawal(world, screenRoot);
  buildTransfer(world, screenRoot);
  struct Opener {
    const char* name;
    const char* text;
    // Must equal the name the screen was built with, or the lookup in the loop finds nothing and
    // the build fails there.
    const char* screen;
    float x;
  };
  static const Opener kOpeners[] = {{"DepositButton", "DEPOSIT", "DepositScreen", -190},
                                    {"WithdrawButton", "WITHDRAW", "WithdrawScreen", 0},
                                    {"TransferButton", "TRANSFER", "TransferScreen", 190}};
  // WalletButtons sits on an object of its own and holds handles to the three buttons. The buttons
  // are children of the canvas, not of that object, so switching the object off does not hide
  // them.
  auto& shown = world.createObject("WalletButtons", &menuCanvas).AddComponent<WalletButtons>();
  for (const Opener& o : kOpeners) {
    // The screen is looked up once, while building; the tap then needs only the handle. The
    // buttons are 180 wide and 190 apart, which leaves 10 between them.
    const ObjectHandle screen = screenRoot.findChild(o.screen)->handle();
    GameObject& button = look::button(world, &menuCanvas, o.name, {}, {o.x, 322}, {180, 56}, look::kGold, [screen] {
      if (GameObject* s = screen.get()) s->SetActive(true);
    });
    look::caption(world, button, o.text, 22, look::kInk);
    shown.buttons.push_back(button.handle());
  }
}

}  // namespace quorvana
