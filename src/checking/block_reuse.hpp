// How check-cases asks the C library to keep the large blocks it frees for the next case.
#pragma once

namespace cases {

// A hand-made case whose sums are all distinct needs some 14 MB, its answer's text and sums,
// that go once it is judged. The C library would return them to the system at once and map them
// afresh for the next such case: the page faults, and the other threads' caches flushed each
// time they are unmapped, took a sixth of a check of such cases on eight threads. Asks that
// blocks up to 32 MB come from the heap and stay there when freed; returns whether the library
// agreed (false where it has no such setting, or refused it).
bool keep_freed_blocks();

} // namespace cases
