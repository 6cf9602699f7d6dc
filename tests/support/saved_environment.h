// Environment variables a test sets or unsets, put back as they were (set or
// unset) when the test is done, so that no later test sees them.

#ifndef QUIRE_TESTS_SUPPORT_SAVED_ENVIRONMENT_H_
#define QUIRE_TESTS_SUPPORT_SAVED_ENVIRONMENT_H_

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace quire {

class SavedEnvironment {
 public:
  // Remembers the variables `names` as they are now.
  explicit SavedEnvironment(std::initializer_list<const char*> names);
  // Puts them back.
  ~SavedEnvironment();
  SavedEnvironment(const SavedEnvironment&) = delete;
  SavedEnvironment& operator=(const SavedEnvironment&) = delete;

 private:
  struct Variable {
    std::string Name = {};
    std::optional<std::string> Value = {};  // Empty: it was unset.
  };
  std::vector<Variable> saved_;
};

}  // namespace quire

#endif  // QUIRE_TESTS_SUPPORT_SAVED_ENVIRONMENT_H_
