#pragma once
// The store's tab buttons: the selected one takes `normalColor` (tab 2's own colour when the
// store starts, with tab 2 selected), the others `otherColor`.
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/ui/Image.h"

namespace quorvana {

class ChangeStoreTabsColor : public Cloneable<ChangeStoreTabsColor> {
 public:
  std::vector<Ref<Image>> tabs;
  Color normalColor{1.0f, 1.0f, 1.0f, 1.0f};
  Color otherColor{0.0f, 0.2f, 0.4706f, 1.0f};

  void Start() override;
  void SetSelectectedTab(int index);
};

}  // namespace quorvana
