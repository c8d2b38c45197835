// The built-in list of country fact-sheet pages.
#pragma once

constexpr int kCountryPageLines = 267;
extern const char* const CountryPageLines[kCountryPageLines];
