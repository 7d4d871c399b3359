// The keys that end a field and the field each of them leads to.
#pragma once
#include <cstdint>
#include <optional>

namespace setup {

// Enter 0, Esc 1, and the arrows by their scan codes (the capitals H, P,
// K, M act alike): Up 6, Down 7, Left 8, Right 9; nullopt for any other.
std::optional<int16_t> field_result_of_key(uint8_t key);
// For a key that ends a field: sets field_result and says so.
bool ends_field(uint8_t key);

// The field entered after field `from` ended with `result` (0, 6-9).
// Esc and a failed check lead back to `from`.
int16_t next_field(int16_t from, int16_t result);

}  // namespace setup
