#pragma once
// A data-language file saved again over one written by hand keeps the hand's comments: the
// saver writes objects only, so the comment lines of the previous text are carried over.

#include <string>
#include <string_view>

// `saved` with the comments of `previous`: the comment lines at its top first, then, before
// each object of `saved`, the comment lines that stood right before the object of that name
// (without regard to the case of a to z) in `previous`. Comments of objects no longer saved go
// with them. Lines are written with the line end `saved` uses.
std::string QDLTextWithKeptComments(std::string_view previous, std::string_view saved);
