/*
 * Passes the clear request on to forgetAccountOnDevice for this component's world.
 */
#include "menus/ClearLocalPreferences.h"

#include "online/OnlineManager.h"

namespace quorvana {

void ClearLocalPreferences::clear() { forgetAccountOnDevice(world()); }

}  // namespace quorvana
