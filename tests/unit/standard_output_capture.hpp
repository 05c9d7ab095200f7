#pragma once

// Standard output captured for the portable printing tests, by each system's own fixture.

#include <functional>
#include <string>
#include <vector>

// Runs `body` with standard output on a channel that keeps each write apart, and returns the
// writes in order. Nothing else may write to standard output meanwhile.
std::vector<std::string> writes_to_standard_output(const std::function<void()>& body);
