#pragma once
// What Zindra calls itself wherever a host or a user reads it: the VST 2.4
// module's product texts, the LV2 and CLAP editor's About page, the CLAP
// descriptors and the `zindra` command's host names.

namespace Kovra::ZindraProduct
{
inline constexpr const char* kName = "Zindra";
inline constexpr const char* kVendor = "Kovra";
// The VST 2.4 module's version and build texts.
inline constexpr const char* kVersion = "2.8";
inline constexpr const char* kBuildDate = "06 May 2021";
// The version with its third number (CLAP descriptors, packages).
inline constexpr const char* kFullVersion = "2.8.0";
inline constexpr const char* kPlatform = "Linux64";
inline constexpr const char* kUrl = "https://zindra.example.org/";
} // namespace Kovra::ZindraProduct
