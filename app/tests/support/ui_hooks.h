#pragma once

#include <utility>

#include "core/shell/ui.h"

// Screen functions with only one of them set: onlyHook(&UiHooks::toast, f).
template <typename Member, typename Hook>
UiHooks onlyHook(Member member, Hook hook) {
  UiHooks hooks;
  hooks.*member = std::move(hook);
  return hooks;
}
