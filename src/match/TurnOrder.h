#pragma once
// The turn order of a match: its players sorted by account id. Every device of a match sorts
// the same ids, so the comparison must be a total order that does not depend on the device's
// language or settings: ids compare byte by byte (as unsigned bytes, a shorter prefix first).
#include <memory>
#include <string>
#include <vector>

namespace quorvana {

class PlayerObject;

// True when account id `a` goes before `b` in the turn order.
bool turnOrderBefore(const std::string& a, const std::string& b);

// Sorts `players` by id with the match's bubble sort (a stable order for equal ids).
void sortTurnOrder(std::vector<std::shared_ptr<PlayerObject>>& players);

}  // namespace quorvana
