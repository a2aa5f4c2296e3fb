/*
 * Splits a URL-pattern constructor string into one pattern string per URL component by walking the
 * lenient tokenizer's tokens through a state machine of URL parts. Each state change copies the
 * input text from the component's first token up to the current token into that component's slot,
 * then fills components that the jump implies are empty. Tokens inside "{...}" groups are passed
 * over, so their characters never end a component. Components the string does not name stay
 * nullopt, except the port, which becomes empty once a hostname is set.
 */
#include "constructor_string.hpp"

#include <array>

#include "pattern_automaton.hpp"
#include "pattern_syntax.hpp"

namespace trellis::acl::detail {

namespace {

constexpr std::array<std::string_view, 6> kSpecialSchemes{"ftp", "file", "http", "https", "ws", "wss"};

// init and authority are undecided states: init waits for a ":" to show a protocol, and authority
// waits for "@" or a path, search or hash sign before re-reading its text as username or hostname.
enum class State { init, protocol, authority, username, password, hostname, port, pathname, search, hash, done };

// init, authority and done name no component, so changeState records nothing when leaving them.
std::optional<UrlComponent> componentOf(State state) {
  switch (state) {
    case State::protocol: return UrlComponent::protocol;
    case State::username: return UrlComponent::username;
    case State::password: return UrlComponent::password;
    case State::hostname: return UrlComponent::hostname;
    case State::port: return UrlComponent::port;
    case State::pathname: return UrlComponent::pathname;
    case State::search: return UrlComponent::search;
    case State::hash: return UrlComponent::hash;
    default: return std::nullopt;
  }
}

bool isOneOf(State state, std::initializer_list<State> states) {
  for (const State s : states) {
    if (s == state) return true;
  }
  return false;
}

std::expected<std::string, std::string> keepText(std::string_view text) { return std::string(text); }

class ConstructorStringParser {
 public:
  ConstructorStringParser(std::string_view input, std::vector<Token> tokens)
      : input_(input), tokens_(std::move(tokens)) {}

  ComponentStrings run() {
    while (index_ < tokens_.size()) {
      // changeState and rewind set increment_ to 0, so the index they have just placed is not
      // stepped past at the bottom of the loop.
      increment_ = 1;
      if (tokens_[index_].type == TokenType::end) {
        if (state_ == State::init) {
          rewind();
          if (isHashPrefix()) {
            changeState(State::hash, 1);
          } else if (isSearchPrefix()) {
            changeState(State::search, 1);
          } else {
            changeState(State::pathname, 0);
          }
          index_ += increment_;
          continue;
        }
        // "//" was followed by no "@", "/", "?" or "#", so the whole rest is the host (with any
        // port); re-read it in the hostname state.
        if (state_ == State::authority) {
          rewindAndSet(State::hostname);
          index_ += increment_;
          continue;
        }
        // Any other state at the end records its text; moving to done fills no implied components.
        changeState(State::done, 0);
        break;
      }
      // Inside a group every token is skipped until a close token, which lowers the depth and is
      // then stepped like any other token.
      if (groupDepth_ > 0) {
        if (tokens_[index_].type == TokenType::close) {
          --groupDepth_;
        } else {
          index_ += increment_;
          continue;
        }
      }
      if (tokens_[index_].type == TokenType::open) {
        ++groupDepth_;
        index_ += increment_;
        continue;
      }
      stepState();
      index_ += increment_;
    }
    // Once a host is named, a port left out means the default port only.
    auto& hostname = result_[static_cast<std::size_t>(UrlComponent::hostname)];
    auto& port = result_[static_cast<std::size_t>(UrlComponent::port)];
    if (hostname && !port) port = std::string();
    return result_;
  }

 private:
  void stepState() {
    switch (state_) {
      case State::init:
        // The text before the first ":" is a protocol: go back to its start and scan it again in
        // the protocol state, which records it when it reaches the same ":".
        if (isChar(index_, ":")) rewindAndSet(State::protocol);
        break;
      case State::protocol:
        if (isChar(index_, ":")) {
          const std::string protocol = componentText();
          // special_ also decides later whether an implied empty path is "/" or "".
          special_ = protocolMatchesSpecialScheme(protocol);
          // isChar reads through safeToken, so looking two tokens ahead near the end of the input
          // stays inside the vector.
          if (isChar(index_ + 1, "/") && isChar(index_ + 2, "/")) {
            changeState(State::authority, 3);
          } else {
            // Without "//", a special scheme still reads an authority ("https:host/") while any
            // other scheme goes straight to the path ("mailto:*").
            changeState(special_ ? State::authority : State::pathname, 1);
          }
        }
        break;
      case State::authority:
        // An "@" shows that user information comes before the host, so the authority is re-read
        // from its start as a username; a path, search or hash sign first means it was all host.
        if (isChar(index_, "@")) {
          rewindAndSet(State::username);
        } else if (isChar(index_, "/") || isSearchPrefix() || isHashPrefix()) {
          rewindAndSet(State::hostname);
        }
        break;
      case State::username:
        if (isChar(index_, ":")) {
          changeState(State::password, 1);
        } else if (isChar(index_, "@")) {
          changeState(State::hostname, 1);
        }
        break;
      case State::password:
        if (isChar(index_, "@")) changeState(State::hostname, 1);
        break;
      case State::hostname:
        // Brackets enclose an IPv6 literal, so a ":" inside "[::1]" does not start the port.
        if (isChar(index_, "[")) {
          ++bracketDepth_;
        } else if (isChar(index_, "]")) {
          if (bracketDepth_ > 0) --bracketDepth_;
        } else if (isChar(index_, ":") && bracketDepth_ == 0) {
          changeState(State::port, 1);
        } else {
          leaveForPathSearchOrHash();
        }
        break;
      case State::port: leaveForPathSearchOrHash(); break;
      case State::pathname:
        if (isSearchPrefix()) {
          changeState(State::search, 1);
        } else if (isHashPrefix()) {
          changeState(State::hash, 1);
        }
        break;
      case State::search:
        if (isHashPrefix()) changeState(State::hash, 1);
        break;
      case State::hash:
      case State::done: break;
    }
  }

  // A "/" belongs to the path, so it is not skipped; "?" and "#" are separators and are skipped by
  // one token.
  void leaveForPathSearchOrHash() {
    if (isChar(index_, "/")) {
      changeState(State::pathname, 0);
    } else if (isSearchPrefix()) {
      changeState(State::search, 1);
    } else if (isHashPrefix()) {
      changeState(State::hash, 1);
    }
  }

  // Past the end this returns the last token instead of reading out of range.
  const Token& safeToken(std::size_t index) const { return index < tokens_.size() ? tokens_[index] : tokens_.back(); }

  // A character token with this value (escaped and invalid characters count).
  bool isChar(std::size_t index, std::string_view value) const {
    const Token& token = safeToken(index);
    if (token.value != value) return false;
    return token.type == TokenType::character || token.type == TokenType::escapedCharacter ||
           token.type == TokenType::invalidCharacter;
  }

  bool isHashPrefix() const { return isChar(index_, "#"); }

  // "?" starts the search unless it modifies the group or wildcard before it.
  bool isSearchPrefix() const {
    if (isChar(index_, "?")) return true;
    // A "?" token that is not a character is a modifier; it is a modifier only after a name,
    // regexp, group close or "*", so "/:id?" keeps the "?" in the path.
    if (tokens_[index_].value != "?") return false;
    if (index_ == 0) return true;
    const TokenType previous = tokens_[index_ - 1].type;
    return !(previous == TokenType::name || previous == TokenType::regexp || previous == TokenType::close ||
             previous == TokenType::asterisk);
  }

  void rewind() {
    // Returns to the first token of the current component so it is scanned again under a new
    // state.
    index_ = componentStart_;
    increment_ = 0;
  }

  void rewindAndSet(State state) {
    rewind();
    state_ = state;
  }

  std::optional<std::string>& slot(UrlComponent component) { return result_[static_cast<std::size_t>(component)]; }

  void changeState(State next, std::size_t skip) {
    // The text runs from componentStart_ up to, but not including, the current token; after the
    // skip the next component begins at the new index_.
    if (const auto component = componentOf(state_)) slot(*component) = componentText();
    // Leaving init or finishing fills nothing: from init nothing lies before the next component,
    // and a finished string leaves its later components unset.
    if (state_ != State::init && next != State::done) fillImpliedComponents(next);
    state_ = next;
    index_ += skip;
    componentStart_ = index_;
    increment_ = 0;
  }

  // Components that lie between two given ones are empty, not wildcards:
  // "https://host?q" has the path "/" and "https://host/#x" the search "".
  void fillImpliedComponents(State next) {
    using enum State;
    // Going from a state before the host straight to port or later means the host was written
    // empty, as in "data:*".
    if (isOneOf(state_, {protocol, authority, username, password}) && isOneOf(next, {port, pathname, search, hash}) &&
        !slot(UrlComponent::hostname)) {
      slot(UrlComponent::hostname) = std::string();
    }
    if (isOneOf(state_, {protocol, authority, username, password, hostname, port}) && isOneOf(next, {search, hash}) &&
        !slot(UrlComponent::pathname)) {
      // Special schemes write an empty path as "/", all others as "".
      slot(UrlComponent::pathname) = special_ ? std::string("/") : std::string();
    }
    if (isOneOf(state_, {protocol, authority, username, password, hostname, port, pathname}) && next == hash &&
        !slot(UrlComponent::search)) {
      slot(UrlComponent::search) = std::string();
    }
  }

  // Offsets come from each token's position in the input, so escapes and multi-character tokens
  // are copied exactly as written.
  std::string componentText() const {
    const std::size_t begin = safeToken(componentStart_).index;
    const std::size_t end = safeToken(index_).index;
    return std::string(input_.substr(begin, end - begin));
  }

  std::string_view input_;
  std::vector<Token> tokens_;
  ComponentStrings result_;
  State state_ = State::init;
  std::size_t index_ = 0;
  std::size_t increment_ = 1;
  // Token index where the current component began; rewind returns here.
  std::size_t componentStart_ = 0;
  std::size_t groupDepth_ = 0;
  std::size_t bracketDepth_ = 0;
  bool special_ = false;
};

}  // namespace

// Parses the protocol as a pattern and compiles it without a segment delimiter, then tries each
// special scheme: "http*" matches "http" and so counts as special. A protocol that fails to parse
// counts as not special.
bool protocolMatchesSpecialScheme(std::string_view protocolPattern) {
  auto parts = parsePattern(protocolPattern, {}, keepText);
  if (!parts) return false;
  const PatternAutomaton automaton(*parts, std::nullopt);
  for (const auto scheme : kSpecialSchemes) {
    if (automaton.matches(scheme)) return true;
  }
  return false;
}

// Only the tokenizer can fail, and its error text is passed on unchanged; the parser itself always
// yields a result.
std::expected<ComponentStrings, std::string> splitConstructorString(std::string_view input) {
  auto tokens = tokenize(input, TokenizePolicy::lenient);
  if (!tokens) return std::unexpected(tokens.error());
  return ConstructorStringParser(input, std::move(*tokens)).run();
}

}  // namespace trellis::acl::detail
