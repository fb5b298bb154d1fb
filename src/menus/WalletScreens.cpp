/*
 * Gathers the typed texts of the wallet forms and passes them to the wallet functions together
 * with callbacks for the answer. The callbacks hold handles or references that are looked up again
 * when they run, so an answer that arrives after a screen has gone changes nothing on it. The
 * money screens share a base that asks the menu for a new balance on opening and closing.
 */
#include "menus/WalletScreens.h"

#include "menus/InitMenuScript.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Text.h"
#include "wallet/WalletAccount.h"
#include "wallet/WalletEndpoints.h"
#include "wallet/WalletMoney.h"
#include "wallet/WalletOnline.h"

namespace quorvana {
namespace {

// A missing object or a missing Text reads as an empty string, so a form can be built even when a
// field is not assigned.
std::string textOf(const ObjectHandle& handle) {
  GameObject* object = handle.get();
  Text* text = object ? object->GetComponent<Text>() : nullptr;
  return text ? text->text : std::string();
}

void setText(const ObjectHandle& handle, const std::string& value) {
  if (GameObject* object = handle.get())
    if (auto* text = object->GetComponent<Text>()) text->text = value;
}

Dropdown* dropdownOf(const ObjectHandle& handle) {
  GameObject* object = handle.get();
  return object ? object->GetComponent<Dropdown>() : nullptr;
}

std::string chosenOption(const ObjectHandle& handle) {
  const Dropdown* dropdown = dropdownOf(handle);
  return dropdown ? dropdown->chosenText() : std::string();
}

// A message the screen shows; also the object is shown (it may start hidden).
void showOn(const ObjectHandle& handle, const std::string& message) {
  setText(handle, message);
  if (GameObject* object = handle.get()) object->SetActive(true);
}

}  // namespace

void loginapiCall::Awake() { apiUrl = walletUrl(world(), wallet::API_URL_Login); }

void loginapiCall::BtnLogin() {
  // The continuation passed last is what carries on with the game's own e-mail login.
  walletLogin(world(), Ref<Component>(this), {textOf(txtemail), textOf(txtpassword)}, continueWithEmailLogin(world()));
}

void registerapi::Awake() { API_URL = walletUrl(world(), wallet::API_URL_newPlayer); }

void registerapi::UserRegister() { SendDataToAPI(); }

void registerapi::SendDataToAPI() {
  const WalletRegistrationForm form{textOf(emailField), textOf(usernameField), textOf(passwordField), textOf(mobileField),
                                    textOf(referralField)};
  // The handle is copied so that the callback does not capture `this`; a late message then depends
  // only on whether the text object still exists.
  const ObjectHandle info = infoText;
  walletRegister(world(), Ref<Component>(this), form, [info](const std::string& message) { showOn(info, message); },
                 continueWithAccountCreation(world()));
}

void WalletMoneyScreen::OnEnable() {
  if (InitMenuScript* menu = findMenu(world())) menu->getnewbalance();
}

void WalletMoneyScreen::OnDisable() {
  if (InitMenuScript* menu = findMenu(world())) menu->getnewbalance();
}

void WalletMoneyScreen::show(const std::string& message) { showOn(infotext, message); }

void DepostApi::Start() {
  if (Dropdown* dropdown = dropdownOf(_accounttype)) {
    // The listener belongs to the dropdown, not to this screen, so it holds a reference and checks
    // it before each call.
    Ref<DepostApi> self(this);
    dropdown->onValueChanged.push_back([self](int) {
      if (DepostApi* screen = self.get()) screen->OnDropdownValueChanged();
    });
  }
  // No change has been reported yet at this point, so this call sets which details are visible at
  // first.
  OnDropdownValueChanged();
}

void DepostApi::OnDropdownValueChanged() {
  const Dropdown* dropdown = dropdownOf(_accounttype);
  // Without a dropdown the first option counts as chosen. With value 1 and three entries, the
  // second is shown and the other two are hidden; a value past the end of the list hides them all.
  const int chosen = dropdown ? dropdown->value : 0;
  for (std::size_t i = 0; i < accountInformation.size(); ++i)
    if (GameObject* part = accountInformation[i].get()) part->SetActive(static_cast<int>(i) == chosen);
}

void DepostApi::SendDataToAPI() {
  const DepositForm form{textOf(_InputFieldwallet), textOf(_InputFieldamount), chosenOption(_accounttype),
                         textOf(_InputFieldtransation)};
  Ref<DepostApi> self(this);
  WalletScreenHooks hooks;
  hooks.showMessage = [self](const std::string& message) {
    if (DepostApi* screen = self.get()) screen->show(message);
  };
  hooks.clearForm = [self] {
    // One lookup serves the whole reset; if the screen is gone, there is nothing to clear.
    DepostApi* screen = self.get();
    if (!screen) return;
    setText(screen->_InputFieldwallet, {});
    setText(screen->_InputFieldamount, {});
    setText(screen->_InputFieldtransation, {});
    if (Dropdown* dropdown = dropdownOf(screen->_accounttype)) dropdown->setValue(0);
    // Called directly so that the payment details match option 0 whether or not setting the value
    // notifies the listeners.
    screen->OnDropdownValueChanged();
  };
  walletDeposit(world(), Ref<Component>(this), form, std::move(hooks));
}

// Unlike the deposit screen's method of the same name, this changes nothing on screen; it only
// supplies the account type for the form.
std::string WithdrawApi::OnDropdownValueChanged() const { return chosenOption(_accounttype); }

void WithdrawApi::SendDataToAPI() {
  const WithdrawalForm form{textOf(_InputFieldwallet), textOf(_InputFieldamount), OnDropdownValueChanged()};
  Ref<WithdrawApi> self(this);
  WalletScreenHooks hooks;
  hooks.showMessage = [self](const std::string& message) {
    if (WithdrawApi* screen = self.get()) screen->show(message);
  };
  // Only the two typed fields are emptied; the chosen account type stays for the next withdrawal.
  hooks.clearForm = [self] {
    if (WithdrawApi* screen = self.get()) {
      setText(screen->_InputFieldwallet, {});
      setText(screen->_InputFieldamount, {});
    }
  };
  // Withdrawals and transfers also pass access to the online manager's coins, which a deposit does
  // without.
  walletWithdraw(world(), Ref<Component>(this), form, std::move(hooks), onlineManagerCoins(world()));
}

void Transferapi::SendDataToAPI() {
  const TransferForm form{textOf(_InputFieldwallet), textOf(_InputFieldamount)};
  Ref<Transferapi> self(this);
  WalletScreenHooks hooks;
  hooks.showMessage = [self](const std::string& message) {
    if (Transferapi* screen = self.get()) screen->show(message);
  };
  // Clears the receiver as well as the amount, so the next transfer has to name its receiver
  // again.
  hooks.clearForm = [self] {
    if (Transferapi* screen = self.get()) {
      setText(screen->_InputFieldwallet, {});
      setText(screen->_InputFieldamount, {});
    }
  };
  walletTransfer(world(), Ref<Component>(this), form, std::move(hooks), onlineManagerCoins(world()));
}

}  // namespace quorvana
