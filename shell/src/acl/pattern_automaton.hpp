// One URL-pattern component compiled into a byte automaton (a Thompson NFA),
// matched against the whole component text in time linear in its length.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "pattern_syntax.hpp"

namespace trellis::acl::detail {

class PatternAutomaton {
 public:
  PatternAutomaton(const std::vector<Part>& parts, std::optional<char> delimiter);

  bool matches(std::string_view text) const;

 private:
  enum class Kind : unsigned char { byte, notDelimiter, anyByte, split, epsilon, accept };
  struct State {
    Kind kind;
    unsigned char byte = 0;
    int out = -1;
    int alternative = -1;  // second successor of a split
  };
  struct Fragment {
    int start;
    int end;  // an epsilon state whose successor is still open
  };

  int add(Kind kind, unsigned char byte = 0);
  Fragment empty();
  Fragment literal(std::string_view text);
  Fragment segment();
  Fragment anyRun();
  Fragment concat(Fragment first, Fragment second);
  Fragment optional(Fragment inner);
  Fragment zeroOrMore(Fragment inner);
  Fragment oneOrMore(Fragment inner);
  Fragment withModifier(Fragment inner, Modifier modifier);
  Fragment wildcard(const Part& part);
  Fragment part(const Part& part);

  void addClosure(int state, std::vector<int>& set, std::vector<unsigned>& mark, unsigned generation) const;

  std::vector<State> states_;
  std::optional<char> delimiter_;
  int start_ = -1;
  bool matchesEverything_ = false;
};

}  // namespace trellis::acl::detail
