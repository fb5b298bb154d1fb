#pragma once
// The outside services one device talks to, held by its World. Programs and tests fill them
// in at start-up (real network clients, or stand-ins).
#include <map>
#include <memory>
#include <string>

namespace quorvana {

class World;
class Prefs;
class BackendService;
class RoomService;
class HttpClient;
class CredentialStore;
class Purchases;
class AdNetwork;
class SocialNetworkService;
class Notifications;

struct DeviceServices {
  std::shared_ptr<Prefs> prefs;
  std::shared_ptr<BackendService> backend;
  std::shared_ptr<RoomService> rooms;  // null: not connected (offline play)
  std::shared_ptr<HttpClient> http;    // null: web calls are logged and dropped
  std::shared_ptr<CredentialStore> credentials;  // null: no secret is kept on the device
  std::shared_ptr<Purchases> purchases;          // null: coin packs cannot be bought
  std::shared_ptr<SocialNetworkService> social;  // null: no social network on this device
  // The ad networks by name ("audience", "publisher", "games"); a missing one never has an ad.
  std::map<std::string, std::shared_ptr<AdNetwork>> adNetworks;
  std::shared_ptr<Notifications> notifications;  // null: nothing is scheduled
};

// This world's services; prefs default to an in-memory store.
DeviceServices& services(World& world);
Prefs& prefs(World& world);

}  // namespace quorvana
