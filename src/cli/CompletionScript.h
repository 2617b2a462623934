#pragma once

#include <QString>

#include <optional>

// The completion scripts of bash, zsh and fish for velocast-cli, from the commands' declarations.
namespace CompletionScript {

// Nothing for a shell it does not know.
std::optional<QString> forShell(const QString &shell);

} // namespace CompletionScript
