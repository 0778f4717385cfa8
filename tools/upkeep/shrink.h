// Shrinking the STATUS databank: what Upkeep keeps and what it drops.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace upkeep {

// The size the STATUS databank is brought below: three quarters of the 30720 bytes above which
// the size guard stops programs, so that the registrations of new programs do not cross that
// limit again soon.
inline constexpr int64_t kTargetBytes = int64_t{30720} / 4 * 3;

// The lines of a STATUS databank that stay, in their order, so that the file (each line with
// CR LF) is below `limit` bytes if that can be done without losing what running or installed
// programs need. First blank lines, entries without a value and later lines of a key that
// appeared before go; then, while still too big, every entry of a program that does not run,
// the oldest last login first, except the " path" entries of the game's programs.
std::vector<std::string> ShrunkLines(const std::vector<std::string>& lines, int64_t limit);

// Rewrites the STATUS databank at `path` with ShrunkLines, under the databank's writer lock and in
// one atomic step, so that no other program's write is lost and readers never see it half written.
void ShrinkStatusDatabank(const std::string& path, int64_t limit = kTargetBytes);

}  // namespace upkeep
