#pragma once
// The markers "%1", "%2", … of a caption replaced by the texts of its parameters.

#include <cstdint>
#include <string>
#include <vector>

// One pass, left to right: a marker takes the longest run of digits after "%" that names a
// parameter ("%10" is the tenth when there are ten, never the first followed by "0"), and the
// text put in is never read again (a player named "%2" stays "%2"). Other "%" stay as they are.
std::u16string ReplaceCaptionParameters(const std::u16string& caption, const std::vector<std::u16string>& values);
