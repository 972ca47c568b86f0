#pragma once
// Which models this module serves. One implementation is built as every model's module bundle; where models
// differ in the arguments of a call (how many batteries, media slots or AF-setting slots they report), the
// bundle's name tells which of the call's functions this module serves.
namespace ombrix::module {

// The module's name: its bundle's, without "API" ("QM1" for QM1API.bundle); empty when it cannot be told.
const char* moduleName();

// Whether this module serves the function: false only for a function that the variant table gives to other
// modules.
bool servedByThisModule(const char* function);

}  // namespace ombrix::module
