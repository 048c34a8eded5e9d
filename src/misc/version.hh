#pragma once

namespace vesk
{
  // The library's version text; the same pointer at every call.
  const char* library_version_text();
}
