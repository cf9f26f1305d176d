#pragma once

// The maker's identity as the console shows it. Kept free of Qt so that any
// layer (and the main window's caption, which shows the address in capitals)
// can include it.
namespace startup {

inline constexpr char kMakerName[] = "Orvanta";
inline constexpr char kMakerUrl[] = "www.orvanta.example";
inline constexpr char kVersion[] = "V1.1";

}  // namespace startup
