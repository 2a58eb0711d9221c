# One compile policy that every target of the project links.
add_library(paxmere_policy INTERFACE)
target_compile_features(paxmere_policy INTERFACE cxx_std_20)
target_compile_definitions(paxmere_policy INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_CAST_TO_ASCII
  QT_USE_QSTRINGBUILDER
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_NO_URL_CAST_FROM_STRING
  PAXMERE_VERSION_MAJOR=${PROJECT_VERSION_MAJOR}
  PAXMERE_VERSION_MINOR=${PROJECT_VERSION_MINOR}
  PAXMERE_VERSION_PATCH=${PROJECT_VERSION_PATCH}
  PAXMERE_VERSION_TWEAK=${PROJECT_VERSION_TWEAK})
target_compile_options(paxmere_policy INTERFACE -Wall -Wextra -Wshadow -Wnon-virtual-dtor)
if(PAXMERE_WERROR)
  target_compile_options(paxmere_policy INTERFACE -Werror)
endif()
if(PAXMERE_SANITIZE)
  target_compile_options(paxmere_policy INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer)
  target_link_options(paxmere_policy INTERFACE -fsanitize=address,undefined)
endif()
