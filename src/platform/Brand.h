#pragma once

// The maker's identity as the console shows it: the splash, the command line
// and the main window's caption (which shows the address in capitals). Kept
// free of Qt so that any layer can include it.
namespace platform {

inline constexpr char kMakerName[] = "Orvanta";
inline constexpr char kMakerUrl[] = "www.orvanta.example";
inline constexpr char kVersion[] = "V1.1";

}  // namespace platform
