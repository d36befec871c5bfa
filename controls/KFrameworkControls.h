#pragma once
// The framework's control types: one row of the factory table
// (skin/KControlFactory.h) per control type of the families in this folder.
// A skin builder reads control lines with this table; a product puts the
// rows of its own types in front of it.

namespace Kovra
{

struct KControlType;

// The framework's control types, ended by a row with a null keyword.
const KControlType* frameworkControlTypes();

} // namespace Kovra
