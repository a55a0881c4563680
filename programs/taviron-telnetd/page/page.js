// The caller's terminal in the browser: an 80x25 xterm.js in the PC's
// colours showing the door's code page 437 bytes, its line on a WebSocket,
// and ZMODEM downloads and uploads through zmodem.js in a dialog.
import { Terminal } from "@xterm/xterm";
import Zmodem from "zmodem.js/src/zmodem_browser.js";
import { Cp437 } from "./cp437.js";
import { TransferDialog } from "./transfer_dialog.js";

// The PC's 16 colours in ANSI order; bold picks the bright half.
const kTheme = {
  background: "#000000", foreground: "#aaaaaa", cursor: "#aaaaaa",
  black: "#000000", red: "#aa0000", green: "#00aa00", yellow: "#aa5500",
  blue: "#0000aa", magenta: "#aa00aa", cyan: "#00aaaa", white: "#aaaaaa",
  brightBlack: "#555555", brightRed: "#ff5555", brightGreen: "#55ff55",
  brightYellow: "#ffff55", brightBlue: "#5555ff", brightMagenta: "#ff55ff",
  brightCyan: "#55ffff", brightWhite: "#ffffff",
};

const terminal = new Terminal({
  cols: 80, rows: 25, scrollback: 0, theme: kTheme,
  drawBoldTextInBrightColors: true, fontWeightBold: "normal",
  fontFamily: '"DejaVu Sans Mono", "Liberation Mono", "Courier New", monospace',
  fontSize: 16, cursorBlink: true,
});
const status = document.getElementById("status");
const callAgain = document.getElementById("call-again");
const dialog = new TransferDialog(document);
// What the browser test reads: the terminal and the call's state.
window.taviron = { terminal, state: "connecting", node: 0 };

function setState(state, text) {
  window.taviron.state = state;
  status.textContent = text;
  callAgain.hidden = state !== "hung-up";
}

// The line of the call in progress (one at a time: "Call again" opens the next).
let line = null;

function call() {
  const scheme = location.protocol === "https:" ? "wss:" : "ws:";
  const socket = new WebSocket(`${scheme}//${location.host}/line`);
  line = socket;
  socket.binaryType = "arraybuffer";
  setState("connecting", "Connecting…");
  terminal.reset();
  const send = (octets) => {
    if (socket.readyState === WebSocket.OPEN) socket.send(new Uint8Array(octets));
  };
  const sentry = new Zmodem.Sentry({
    to_terminal: (octets) => {
      if (!dialog.draining) terminal.write(Cp437.toText(octets));
    },
    sender: send,
    on_detect: (detection) => dialog.run(detection.confirm(), send),
    on_retract: () => {},
  });
  socket.onopen = () => setState("connected", "Connected");
  socket.onmessage = (event) => {
    if (typeof event.data === "string") {
      // The adapter's word about the call: "node N".
      const node = /^node (\d+)$/.exec(event.data);
      if (node) {
        window.taviron.node = Number(node[1]);
        setState("on-node", `On node ${node[1]}`);
      }
      return;
    }
    dialog.heard();
    try {
      sentry.consume(new Uint8Array(event.data));
    } catch (failure) {
      // A transfer that went wrong is over; the line goes on as text.
      dialog.fail(String(failure));
    }
  };
  socket.onclose = () => {
    dialog.end();
    dialog.stopDraining();
    setState("hung-up", "Hung up: call again?");
  };
}

terminal.onData((text) => {
  if (line !== null && line.readyState === WebSocket.OPEN && !dialog.active) {
    line.send(Cp437.fromText(text));
  }
});

terminal.open(document.getElementById("terminal"));
terminal.focus();
callAgain.addEventListener("click", () => {
  callAgain.hidden = true;
  call();
  terminal.focus();
});
call();
