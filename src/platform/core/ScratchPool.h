#pragma once
// Reusable buffers for the engine's walks over the tree (waking a subtree, running the due
// routines): a walk leases a buffer, fills it and gives it back cleared, so a frame allocates
// nothing for them once the buffers have grown. Leases nest (an Awake may activate another
// object, whose walk leases a second buffer).
#include <utility>
#include <vector>

namespace quorvana {

template <class T>
class ScratchPool {
 public:
  class Lease {
   public:
    explicit Lease(ScratchPool& pool) : pool_(pool), items(pool.take()) {}
    ~Lease() { pool_.give(std::move(items)); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;

   private:
    ScratchPool& pool_;

   public:
    std::vector<T> items;  // empty when leased
  };

 private:
  std::vector<T> take() {
    if (free_.empty()) return {};
    std::vector<T> out = std::move(free_.back());
    free_.pop_back();
    return out;
  }
  void give(std::vector<T>&& items) {
    items.clear();
    free_.push_back(std::move(items));
  }
  std::vector<std::vector<T>> free_;
};

}  // namespace quorvana
