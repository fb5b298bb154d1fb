#pragma once
// The wallet's screens. On the login screen: the wallet login (`loginapiCall`) and registration
// (`registerapi`) forms, which go on to the game's own account login or creation once the wallet
// accepts. In the menu: the deposit (`DepostApi`), withdrawal (`WithdrawApi`) and transfer
// (`Transferapi`) forms; each asks the live menu for a fresh wallet balance when it opens and
// when it closes, so the shown coins follow the wallet.
#include <string>
#include <vector>

#include "platform/core/Component.h"

namespace quorvana {

class loginapiCall : public Component {
 public:
  std::string apiUrl;  // the wallet base URL + /api/Login
  ObjectHandle txtemail, txtpassword, infotext;
  void Awake() override;
  void BtnLogin();  // the texts as typed, unchecked
};

class registerapi : public Component {
 public:
  std::string API_URL;  // the wallet base URL + /api/newPlayer
  ObjectHandle emailField, usernameField, passwordField, mobileField, referralField, infoText;
  void Awake() override;
  void UserRegister();  // checks the form, then SendDataToAPI
  void SendDataToAPI();
};

// What every money screen does on opening and closing.
class WalletMoneyScreen : public Component {
 public:
  ObjectHandle infotext;
  void OnEnable() override;
  void OnDisable() override;

 protected:
  void show(const std::string& message);
};

class DepostApi : public WalletMoneyScreen {
 public:
  ObjectHandle _InputFieldwallet, _InputFieldamount, _InputFieldtransation, _accounttype;
  std::vector<ObjectHandle> accountInformation;  // one per drop-down option: its payment details
  void Start() override;
  void SendDataToAPI();
  void OnDropdownValueChanged();
};

class WithdrawApi : public WalletMoneyScreen {
 public:
  ObjectHandle _InputFieldwallet, _InputFieldamount, _accounttype;
  void SendDataToAPI();
  std::string OnDropdownValueChanged() const;  // the chosen option's text
};

class Transferapi : public WalletMoneyScreen {
 public:
  ObjectHandle _InputFieldwallet, _InputFieldamount;  // the receiver, the amount
  void SendDataToAPI();
};

}  // namespace quorvana
