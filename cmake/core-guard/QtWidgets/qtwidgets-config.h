// Every widget header of Qt includes this one. izpit_core searches this folder first, so a core
// source that reaches a widget header by any path stops here.
#error "izpit_core cannot use widgets: this file belongs to izpit_gui (see its folder's CMakeLists.txt)"
