/*
 * Builds a Thompson NFA from a component's parsed parts: each part becomes a fragment of states in
 * states_, fragments are chained by concat, and a final accept state closes the chain. States
 * refer to each other by index, so growing states_ leaves existing fragments valid. Each fragment
 * ends in an epsilon state whose successor is set when the next fragment is joined. matches runs
 * all live states together one byte at a time, marking the states already in a set with a
 * generation number, so each byte visits each state at most once.
 */
#include "pattern_automaton.hpp"

namespace trellis::acl::detail {

PatternAutomaton::PatternAutomaton(const std::vector<Part>& parts, std::optional<char> delimiter)
    : delimiter_(delimiter) {
  // The common "*" component needs no automaton run at all.
  matchesEverything_ = parts.size() == 1 && parts[0].type == PartType::fullWildcard && parts[0].prefix.empty() &&
                       parts[0].suffix.empty() && parts[0].modifier != Modifier::oneOrMore;
  // Starting from an empty fragment gives concat an open end even with no parts; then only the
  // empty text is accepted.
  Fragment whole = empty();
  for (const Part& p : parts) whole = concat(whole, part(p));
  const int accept = add(Kind::accept);
  states_[static_cast<std::size_t>(whole.end)].out = accept;
  start_ = whole.start;
}

// Successors start at -1, which addClosure treats as no state.
int PatternAutomaton::add(Kind kind, unsigned char byte) {
  states_.push_back({kind, byte, -1, -1});
  return static_cast<int>(states_.size() - 1);
}

PatternAutomaton::Fragment PatternAutomaton::empty() {
  const int state = add(Kind::epsilon);
  return {state, state};
}

// "ab" becomes epsilon, byte a, epsilon, byte b, epsilon; each byte state points to its own
// epsilon end.
PatternAutomaton::Fragment PatternAutomaton::literal(std::string_view text) {
  Fragment result = empty();
  for (const char c : text) {
    const int state = add(Kind::byte, static_cast<unsigned char>(c));
    const int end = add(Kind::epsilon);
    states_[static_cast<std::size_t>(state)].out = end;
    result = concat(result, {state, end});
  }
  return result;
}

// One or more bytes other than the delimiter (any bytes when there is none).
PatternAutomaton::Fragment PatternAutomaton::segment() {
  const int step = add(delimiter_ ? Kind::notDelimiter : Kind::anyByte, delimiter_ ? static_cast<unsigned char>(*delimiter_) : 0);
  const int end = add(Kind::epsilon);
  const int loop = add(Kind::split);
  states_[static_cast<std::size_t>(step)].out = loop;
  states_[static_cast<std::size_t>(loop)].out = step;
  states_[static_cast<std::size_t>(loop)].alternative = end;
  return {step, end};
}

PatternAutomaton::Fragment PatternAutomaton::anyRun() {
  const int step = add(Kind::anyByte);
  const int end = add(Kind::epsilon);
  const int loop = add(Kind::split);
  states_[static_cast<std::size_t>(step)].out = loop;
  states_[static_cast<std::size_t>(loop)].out = step;
  states_[static_cast<std::size_t>(loop)].alternative = end;
  // Entered at the split, so a run of zero bytes is accepted.
  return {loop, end};
}

PatternAutomaton::Fragment PatternAutomaton::concat(Fragment first, Fragment second) {
  states_[static_cast<std::size_t>(first.end)].out = second.start;
  return {first.start, second.end};
}

PatternAutomaton::Fragment PatternAutomaton::optional(Fragment inner) {
  const int end = add(Kind::epsilon);
  const int choice = add(Kind::split);
  states_[static_cast<std::size_t>(choice)].out = inner.start;
  states_[static_cast<std::size_t>(choice)].alternative = end;
  states_[static_cast<std::size_t>(inner.end)].out = end;
  return {choice, end};
}

PatternAutomaton::Fragment PatternAutomaton::zeroOrMore(Fragment inner) {
  const int end = add(Kind::epsilon);
  const int loop = add(Kind::split);
  states_[static_cast<std::size_t>(loop)].out = inner.start;
  states_[static_cast<std::size_t>(loop)].alternative = end;
  states_[static_cast<std::size_t>(inner.end)].out = loop;
  return {loop, end};
}

PatternAutomaton::Fragment PatternAutomaton::oneOrMore(Fragment inner) {
  const int end = add(Kind::epsilon);
  const int loop = add(Kind::split);
  states_[static_cast<std::size_t>(loop)].out = inner.start;
  states_[static_cast<std::size_t>(loop)].alternative = end;
  states_[static_cast<std::size_t>(inner.end)].out = loop;
  // Entered at the inner fragment, so it must be passed once before the split may exit or loop
  // back.
  return {inner.start, end};
}

PatternAutomaton::Fragment PatternAutomaton::withModifier(Fragment inner, Modifier modifier) {
  switch (modifier) {
    case Modifier::optional: return optional(inner);
    case Modifier::zeroOrMore: return zeroOrMore(inner);
    case Modifier::oneOrMore: return oneOrMore(inner);
    case Modifier::none: break;
  }
  return inner;
}

// A group with prefix and suffix repeats as prefix value (suffix prefix
// value)* suffix, as the standard's generated expression does.
PatternAutomaton::Fragment PatternAutomaton::wildcard(const Part& p) {
  const auto value = [&] { return p.type == PartType::fullWildcard ? anyRun() : segment(); };
  if (p.prefix.empty() && p.suffix.empty()) return withModifier(value(), p.modifier);
  if (p.modifier == Modifier::none || p.modifier == Modifier::optional) {
    return withModifier(concat(concat(literal(p.prefix), value()), literal(p.suffix)), p.modifier);
  }
  // With prefix "/" and modifier "*", the value pattern "[^/]+" matches "/a", "/a/b" and, through
  // the optional around it, "".
  const Fragment repeated = zeroOrMore(concat(concat(literal(p.suffix), literal(p.prefix)), value()));
  const Fragment once = concat(concat(concat(literal(p.prefix), value()), repeated), literal(p.suffix));
  return p.modifier == Modifier::zeroOrMore ? optional(once) : once;
}

PatternAutomaton::Fragment PatternAutomaton::part(const Part& p) {
  if (p.type == PartType::fixed) return withModifier(literal(p.value), p.modifier);
  return wildcard(p);
}

// Follows epsilon and split edges and collects the states that take a byte, together with accept
// states; a state already marked with this generation is skipped, which also ends epsilon cycles
// from repeated empty fragments.
void PatternAutomaton::addClosure(int state, std::vector<int>& set, std::vector<unsigned>& mark,
                                  unsigned generation) const {
  // An explicit stack: deep chains of epsilon states must not recurse.
  std::vector<int> pending{state};
  while (!pending.empty()) {
    const int current = pending.back();
    pending.pop_back();
    if (current < 0 || mark[static_cast<std::size_t>(current)] == generation) continue;
    mark[static_cast<std::size_t>(current)] = generation;
    const State& s = states_[static_cast<std::size_t>(current)];
    if (s.kind == Kind::epsilon) {
      pending.push_back(s.out);
    } else if (s.kind == Kind::split) {
      pending.push_back(s.alternative);
      pending.push_back(s.out);
    } else {
      set.push_back(current);
    }
  }
}

bool PatternAutomaton::matches(std::string_view text) const {
  if (matchesEverything_) return true;
  // Marks start at 0 and generations at 1, and each byte raises the generation, so the marks never
  // need clearing.
  std::vector<unsigned> mark(states_.size(), 0);
  unsigned generation = 1;
  std::vector<int> current;
  std::vector<int> next;
  addClosure(start_, current, mark, generation);
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    ++generation;
    next.clear();
    for (const int index : current) {
      const State& s = states_[static_cast<std::size_t>(index)];
      // An accept state takes no byte; a notDelimiter state takes any byte other than its stored
      // delimiter.
      const bool takes = (s.kind == Kind::byte && s.byte == byte) || s.kind == Kind::anyByte ||
                         (s.kind == Kind::notDelimiter && s.byte != byte);
      if (takes) addClosure(s.out, next, mark, generation);
    }
    current.swap(next);
    // Once no state is live, no later byte can revive one.
    if (current.empty()) return false;
  }
  // The whole text was read; it matches only if an accept state is among the live states.
  for (const int index : current) {
    if (states_[static_cast<std::size_t>(index)].kind == Kind::accept) return true;
  }
  return false;
}

}  // namespace trellis::acl::detail
