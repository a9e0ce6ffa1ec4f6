// Opening, printing and exploring files through the desktop, with the result
// codes scripts expect: above 32 on success, else 2 (file not found), 3 (folder not
// found), 5 (access denied) or 31 (nothing can open the file).
#pragma once
#include <string>
#include <vector>

namespace sys {

inline constexpr int kShellSuccess = 42;
inline constexpr int kShellFileNotFound = 2;
inline constexpr int kShellPathNotFound = 3;
inline constexpr int kShellAccessDenied = 5;
inline constexpr int kShellNoAssociation = 31;

// Runs `file` when it is a program (a path or a name on PATH) with `arguments` in
// `folder` (empty: the current folder); opens any other file, folder or address
// with the desktop's handler.
int ShellOpen(const std::string& file, const std::vector<std::string>& arguments, const std::string& folder);
// Splits a parameter text as a command line would (quotes group words).
std::vector<std::string> SplitParameters(const std::string& parameters);
// Sends a file to the default printer (lp).
int ShellPrint(const std::string& file);
// Shows a folder in the desktop's file manager.
int ShellExplore(const std::string& folder);

}  // namespace sys
