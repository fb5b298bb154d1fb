/*
 * Paints the tabs from a normal colour captured before the first repaint; an index outside the
 * list leaves none selected.
 */
#include "store/ChangeStoreTabsColor.h"

namespace quorvana {

void ChangeStoreTabsColor::Start() {
  if (tabs.size() > 2 && tabs[2]) normalColor = tabs[2]->color;
  SetSelectectedTab(2);
}

void ChangeStoreTabsColor::SetSelectectedTab(int index) {
  for (std::size_t i = 0; i < tabs.size(); ++i)
    if (Image* tab = tabs[i].get()) tab->color = static_cast<int>(i) == index ? normalColor : otherColor;
}

}  // namespace quorvana
