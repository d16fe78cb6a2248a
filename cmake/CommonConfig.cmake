# One interface target carries the language level, warnings and Qt defines;
# every target of the project links it.
add_library(telvora_common INTERFACE)
target_compile_features(telvora_common INTERFACE cxx_std_20)
target_compile_options(telvora_common INTERFACE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
if(TELVORA_WERROR)
  target_compile_options(telvora_common INTERFACE -Werror)
endif()
target_compile_definitions(telvora_common INTERFACE
  QT_NO_FOREACH
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_DISABLE_DEPRECATED_BEFORE=0x060000)
