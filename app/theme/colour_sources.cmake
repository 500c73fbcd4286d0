# The theme's colour maths: plain C++, shared by the App library and the tests
# that compile it on their own.
set(TAVERO_THEME_COLOUR_SOURCES
  material_color.h material_color.cpp
  color_space.h color_space.cpp
  cam16.h cam16.cpp
  hct.h hct.cpp
  tonal_palette.h tonal_palette.cpp
  contrast.h contrast.cpp
  dynamic_color.h dynamic_color.cpp
)
list(TRANSFORM TAVERO_THEME_COLOUR_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)

# The colours must come out bit for bit as the published rule gives them:
# fused multiply-adds would change the last bits of the colour-space maths.
set(TAVERO_THEME_COLOUR_OPTIONS -ffp-contract=off)
