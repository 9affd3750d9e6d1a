// The script library's headers, precompiled for every engine source that
// reaches them (cmake/ScriptHeaders.cmake).
#include <luabind/luabind.hpp>
#include <luabind/detail/make_instance.hpp>
#include <luabind/object.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>
