// The mouse: mouse move|click|down|up|drag at screen coordinates, as a person
// moves and presses it. Each change goes through the machine's input, the
// same way for every verb that clicks (click --control, tray click, resize),
// and a verb returns once the machine is idle again.
#include <cmath>

#include "context.h"

namespace desk {

namespace {

// Button bits for mouse_input's flags; a flags value of 0 moves the pointer without pressing or
// releasing anything.
constexpr uint32_t kLeftDown = 0x02, kLeftUp = 0x04, kRightDown = 0x08, kRightUp = 0x10, kMiddleDown = 0x20,
                   kMiddleUp = 0x40;
// How long each input step waits for the machine to settle before it fails with kExitTimeout.
constexpr uint32_t kIdleTimeoutMs = 30000;
constexpr int kDragStep = 8;  // pixels between the moves of a drag
// Upper bound on each coordinate's magnitude, which parse_number applies to the digits after any
// minus sign.
constexpr int kMaxCoordinate = 100000;

enum class Button { left, right, middle };

// Any button other than left or right maps to middle; up_flag mirrors this, so a press and its
// release use the same button.
uint32_t down_flag(Button b) { return b == Button::left ? kLeftDown : b == Button::right ? kRightDown : kMiddleDown; }
uint32_t up_flag(Button b) { return b == Button::left ? kLeftUp : b == Button::right ? kRightUp : kMiddleUp; }

// A leading '-' is stripped and the rest is parsed in 0..kMaxCoordinate, so "-20" gives -20 and
// points left of or above the origin can be given; `what` names the coordinate in parse errors.
int32_t coordinate(const std::string& text, const char* what) {
  if (!text.empty() && text[0] == '-')
    return -static_cast<int32_t>(parse_number(text.substr(1), what, 0, kMaxCoordinate));
  return static_cast<int32_t>(parse_number(text, what, 0, kMaxCoordinate));
}

}  // namespace

// Every button and pointer change in this file goes through here: the input is sent, then the
// machine is awaited until it is idle, so the next step sees the effects of this one.
void mouse_input(Context& ctx, int32_t x, int32_t y, uint32_t flags) {
  ctx.call<proto::Req::mouse_input>({x, y, flags}, "cannot move the mouse");
  proto::wait_idle_rep rep;
  // try_call returns the status instead of throwing, so a timeout can exit with kExitTimeout while
  // any other nonzero status goes to ctx.fail.
  uint32_t st = ctx.try_call<proto::Req::wait_idle>({kIdleTimeoutMs}, rep);
  if (st == kErrTimeout) throw Failure("the machine did not become idle after the mouse moved", kExitTimeout);
  if (st) ctx.fail(st, "cannot wait for idleness", {});
}

void mouse_click(Context& ctx, int32_t x, int32_t y, bool right, bool twice) {
  Button b = right ? Button::right : Button::left;
  // The pointer first moves to the point with no button bits, so the press lands where the pointer
  // already is.
  mouse_input(ctx, x, y, 0);
  // A double click is two full down/up pairs at the same point, and each input waits for idleness.
  for (int i = 0; i < (twice ? 2 : 1); ++i) {
    mouse_input(ctx, x, y, down_flag(b));
    mouse_input(ctx, x, y, up_flag(b));
  }
}

void mouse_drag(Context& ctx, int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool right) {
  Button b = right ? Button::right : Button::left;
  mouse_input(ctx, x1, y1, 0);
  mouse_input(ctx, x1, y1, down_flag(b));
  // The pointer passes through the points between, as a hand moves it.
  int steps = std::max(1, static_cast<int>(std::ceil(std::hypot(x2 - x1, y2 - y1) / kDragStep)));
  for (int i = 1; i <= steps; ++i)
    mouse_input(ctx, x1 + (x2 - x1) * i / steps, y1 + (y2 - y1) * i / steps, 0);
  // The release happens at the end point, which the last intermediate move has already reached.
  mouse_input(ctx, x2, y2, up_flag(b));
}

void add_mouse_verbs(CLI::App& app, Context& ctx) {
  struct Opts {
    std::vector<std::string> at;
    bool right = false, middle = false, twice = false;
  };
  // One shared option set serves every mouse verb; require_subcommand(1, 1) lets only one of them
  // run per command.
  auto o = std::make_shared<Opts>();
  CLI::App* mouse = app.add_subcommand("mouse", "Move the mouse and press its buttons at screen coordinates");
  mouse->require_subcommand(1, 1);
  mouse->footer(
      "Coordinates are the screen's, (0, 0) at its top-left corner, as desk windows and desk tray\n"
      "show them. Each verb returns once the machine is idle again.");
  // Registers the coordinate positional into o->at with exactly count values: 2 for a point, 4 for
  // a drag's two points.
  auto point = [o](CLI::App* v, size_t count) {
    v->add_option(count == 2 ? "POINT" : "POINTS", o->at, count == 2 ? "X Y on the screen" : "X1 Y1 X2 Y2 on the screen")
        ->expected(static_cast<int>(count))
        ->required();
  };
  // --right wins over --middle here; down and up reject the case where both are given before they
  // use this.
  auto which = [](const Opts& op) { return op.right ? Button::right : op.middle ? Button::middle : Button::left; };
  auto name = [](Button b) { return b == Button::left ? "left" : b == Button::right ? "right" : "middle"; };

  CLI::App* move = mouse->add_subcommand("move", "Move the pointer to X Y");
  point(move, 2);
  move->callback([&ctx, o] {
    int32_t x = coordinate(o->at[0], "X"), y = coordinate(o->at[1], "Y");
    mouse_input(ctx, x, y, 0);
    // The reported position is read back from the machine after the move, not echoed from the
    // input.
    auto at = ctx.call<proto::Req::cursor_get>({}, "cannot read the cursor");
    ctx.print(json{{"x", at.x}, {"y", at.y}}, "pointer at " + std::to_string(at.x) + " " + std::to_string(at.y));
  });

  CLI::App* click = mouse->add_subcommand("click", "Move to X Y and click there");
  click->add_flag("--right", o->right, "The right button");
  click->add_flag("--double", o->twice, "Click twice, quickly: a double click");
  point(click, 2);
  click->callback([&ctx, o, name] {
    int32_t x = coordinate(o->at[0], "X"), y = coordinate(o->at[1], "Y");
    mouse_click(ctx, x, y, o->right, o->twice);
    std::string kind = std::string(o->twice ? "double " : "") + name(o->right ? Button::right : Button::left);
    ctx.print(json{{"x", x}, {"y", y}, {"click", kind}}, kind + " click at " + std::to_string(x) + " " + std::to_string(y));
  });

  // down and up share one registration; press chooses the name, the description and which flag the
  // callback sends.
  for (bool press : {true, false}) {
    CLI::App* v = mouse->add_subcommand(press ? "down" : "up", press ? "Move to X Y and press a button there"
                                                                      : "Move to X Y and release a button there");
    v->add_flag("--right", o->right, "The right button");
    v->add_flag("--middle", o->middle, "The middle button");
    point(v, 2);
    v->callback([&ctx, o, press, which, name] {
      if (o->right && o->middle) throw Failure("give one of --right, --middle", kExitUsage);
      int32_t x = coordinate(o->at[0], "X"), y = coordinate(o->at[1], "Y");
      Button b = which(*o);
      // As in click, the pointer moves first, so the button changes state at X Y rather than
      // wherever the pointer was.
      mouse_input(ctx, x, y, 0);
      mouse_input(ctx, x, y, press ? down_flag(b) : up_flag(b));
      ctx.print(json{{"x", x}, {"y", y}, {"button", name(b)}, {"down", press}},
                std::string(name(b)) + (press ? " down" : " up") + " at " + std::to_string(x) + " " + std::to_string(y));
    });
  }

  CLI::App* drag = mouse->add_subcommand("drag", "Press at X1 Y1, move to X2 Y2 holding the button, release there");
  drag->add_flag("--right", o->right, "The right button");
  point(drag, 4);
  drag->callback([&ctx, o] {
    int32_t x1 = coordinate(o->at[0], "X1"), y1 = coordinate(o->at[1], "Y1");
    int32_t x2 = coordinate(o->at[2], "X2"), y2 = coordinate(o->at[3], "Y2");
    mouse_drag(ctx, x1, y1, x2, y2, o->right);
    ctx.print(json{{"from", {x1, y1}}, {"to", {x2, y2}}},
              "dragged from " + std::to_string(x1) + " " + std::to_string(y1) + " to " + std::to_string(x2) + " " +
                  std::to_string(y2));
  });
}

}  // namespace desk
