#include "misc/version.hh"

namespace vesk
{
  namespace
  {
    // VESK_VERSION comes from the build, which takes it from the project.
    constexpr char version_text[] = VESK_VERSION;
  }

  const char*
  library_version_text()
  {
    return version_text;
  }
}
