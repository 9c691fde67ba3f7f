// The one-pass call reader; see call_message.h.
#include "core/call_message.h"

#include <algorithm>
#include <set>

namespace tarnwick {
namespace {

// Builds one value's tree from parser events, up to kMaxTreeDepth levels (deeper input
// only marks it as too deep), and notes the members repeated directly inside the root
// object's `payload` object.
class TreeBuilder {
 public:
  // Returns true when the scalar completes the value.
  bool scalar(Json value) {
    next_is_payload_ = false;
    if (depth_ <= kMaxTreeDepth) place(std::move(value));
    return depth_ == 0;
  }
  void key(std::string& name) {
    if (depth_ == 1) {
      next_is_payload_ = std::string_view(name) == "payload";
    } else if (depth_ == 2 && in_payload_ && !seen_.insert(name).second &&
               std::find(repeated_.begin(), repeated_.end(), name) == repeated_.end()) {
      repeated_.push_back(name);
    }
    key_ = std::move(name);
  }
  void open(Json empty) {
    if (depth_ == 0) root_is_object_ = empty.is_object();
    const bool payload_opens = depth_ == 1 && next_is_payload_ && empty.is_object();
    next_is_payload_ = false;
    if (++depth_ > kMaxTreeDepth) {
      too_deep_ = true;
      return;
    }
    stack_.push_back(place(std::move(empty)));
    if (payload_opens) {
      // A later `payload` replaces an earlier one, as in the tree.
      in_payload_ = true;
      seen_.clear();
      repeated_.clear();
    }
  }
  // Returns true when the closing bracket completes the value.
  bool close() {
    if (depth_ <= kMaxTreeDepth) stack_.pop_back();
    if (depth_ == 2) in_payload_ = false;
    return --depth_ == 0;
  }

  bool root_is_object() const { return root_is_object_; }
  bool too_deep() const { return too_deep_; }
  Json take_root() { return std::move(root_); }
  std::vector<std::string> take_repeated() { return std::move(repeated_); }

 private:
  Json* place(Json value) {
    if (stack_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Json& parent = *stack_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(value));
      return &parent.back();
    }
    // A repeated member keeps its first place and takes the last value, as in a parse.
    Json& slot = parent[key_];
    slot = std::move(value);
    return &slot;
  }

  std::size_t depth_ = 0;
  Json root_;
  std::vector<Json*> stack_;  // the open containers, innermost last
  std::string key_;
  bool root_is_object_ = false;
  bool too_deep_ = false;
  bool next_is_payload_ = false;
  bool in_payload_ = false;
  std::set<std::string> seen_;
  std::vector<std::string> repeated_;
};

// The parser's event consumer. In message mode the document must be an object whose `cmd`,
// `args` and `id` members are captured; in bare mode the document itself is the arguments.
class CallReader {
 public:
  enum class Mode { kMessage, kBareArgs };
  explicit CallReader(Mode mode) : mode_(mode) {}

  bool null() { return scalar(Json(nullptr)); }
  bool boolean(bool value) { return scalar(Json(value)); }
  bool number_integer(Json::number_integer_t value) { return scalar(Json(value)); }
  bool number_unsigned(Json::number_unsigned_t value) { return scalar(Json(value)); }
  bool number_float(Json::number_float_t value, const Json::string_t&) {
    return scalar(Json(value));
  }
  bool string(Json::string_t& value) { return scalar(Json(std::move(value))); }
  bool binary(Json::binary_t&) { return true; }  // JSON text has none
  bool key(Json::string_t& name) {
    if (capture_) {
      capture_->key(name);
    } else if (depth_ == 1 && is_object_) {
      member_ = name == "cmd"    ? Member::kCmd
                : name == "args" ? Member::kArgs
                : name == "id"   ? Member::kId
                                 : Member::kOther;
    }
    return true;
  }
  bool start_object(std::size_t) { return open(Json::object()); }
  bool start_array(std::size_t) { return open(Json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) {
    fault_ = without_exception_tag(ex.what());
    return false;
  }

  const std::string& fault() const { return fault_; }
  bool is_object() const { return is_object_; }
  const std::string& not_object() const { return not_object_; }
  CallMessage take_message() { return std::move(message_); }

 private:
  enum class Member { kOther, kCmd, kArgs, kId };

  bool scalar(Json value) {
    if (capture_) {
      if (capture_->scalar(std::move(value))) finish_capture();
    } else if (depth_ == 0) {
      top_level(value);
    } else if (depth_ == 1 && starts_capture()) {
      capture_->scalar(std::move(value));
      finish_capture();
    }
    return true;
  }
  bool open(Json empty) {
    if (!capture_ && depth_ == 0 && mode_ == Mode::kMessage) {
      top_level(empty);
      ++depth_;
    } else if (capture_ || ((depth_ == 0 || depth_ == 1) && starts_capture())) {
      capture_->open(std::move(empty));
    } else {
      ++depth_;
    }
    return true;
  }
  bool close() {
    if (capture_) {
      if (capture_->close()) finish_capture();
    } else {
      --depth_;
    }
    return true;
  }

  void top_level(const Json& value) {
    if (mode_ == Mode::kBareArgs) return;
    is_object_ = value.is_object();
    if (!is_object_) not_object_ = describe_json_value(value);
  }

  // Whether the value that starts now is captured; begins the capture when it is.
  bool starts_capture() {
    if (mode_ == Mode::kBareArgs && depth_ == 0) {
      capturing_ = Member::kArgs;
    } else if (mode_ == Mode::kMessage && is_object_ && member_ != Member::kOther) {
      capturing_ = member_;
    } else {
      return false;
    }
    capture_.emplace();
    return true;
  }

  void finish_capture() {
    TreeBuilder& tree = *capture_;
    switch (capturing_) {
      case Member::kCmd: {
        Json value = tree.take_root();
        message_.command.reset();
        if (value.is_string()) message_.command = value.get<std::string>();
        break;
      }
      case Member::kArgs: {
        CommandArgs args;
        if (tree.root_is_object()) {
          args.too_deep = tree.too_deep();
          if (!args.too_deep) args.object = tree.take_root();
          args.repeated_in_payload = tree.take_repeated();
        }
        message_.args = std::move(args);
        break;
      }
      case Member::kId:
        message_.id.reset();
        if (!tree.too_deep()) message_.id = tree.take_root();
        break;
      case Member::kOther:
        break;
    }
    capture_.reset();
  }

  Mode mode_;
  std::size_t depth_ = 0;  // open containers outside a capture
  bool is_object_ = false;
  std::string not_object_;
  Member member_ = Member::kOther;
  Member capturing_ = Member::kOther;
  std::optional<TreeBuilder> capture_;
  CallMessage message_;
  std::string fault_;
};

// Runs the reader over `text`. Returns the fault text, or nothing when the text is one
// valid JSON document.
std::optional<std::string> run(CallReader& reader, std::string_view text) {
  // The parser takes a NUL byte for the end of its input, so "{}\0garbage" would pass as
  // "{}". A NUL byte is never valid JSON text (not even inside a string).
  if (const auto nul = text.find('\0'); nul != std::string_view::npos) {
    return "NUL byte at offset " + std::to_string(nul);
  }
  if (Json::sax_parse(text.begin(), text.end(), &reader)) return std::nullopt;
  if (reader.fault().empty()) return std::string("not a JSON document");
  return reader.fault();
}

}  // namespace

std::variant<CallMessage, MessageFault> read_call_message(std::string_view text) {
  CallReader reader(CallReader::Mode::kMessage);
  if (auto fault = run(reader, text)) {
    return MessageFault{MessageFault::Kind::kNotJson, *std::move(fault)};
  }
  if (!reader.is_object()) return MessageFault{MessageFault::Kind::kNotObject, reader.not_object()};
  return reader.take_message();
}

CommandArgs read_command_args(std::string_view args_json) {
  CallReader reader(CallReader::Mode::kBareArgs);
  if (run(reader, args_json)) return {};
  return reader.take_message().args;
}

}  // namespace tarnwick
