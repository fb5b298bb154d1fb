#pragma once
// The HOW TO PLAY screen of the menu ("HowToPlayScreen", hidden until opened): one page per
// rule variant with its rules in a few lines and a picture; it opens on the registry's variant.
namespace quorvana {

class World;
class GameObject;

// Builds the screen under `screenRoot`; the caller adds the buttons that open it.
GameObject& buildHowToPlayScreen(World& world, GameObject& screenRoot);

}  // namespace quorvana
