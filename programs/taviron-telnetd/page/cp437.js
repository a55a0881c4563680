// The door's bytes (code page 437) to text for the terminal, and typed text
// back to bytes. The line's controls (BEL, BS, TAB, LF, CR, ESC) stay
// controls; the other low bytes are the PC's symbols, as a PC shows them.
const kHigh =
  "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐" +
  "└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0";
const kLow = "\u0000☺☻♥♦♣♠\u0007\u0008\u0009\u000a♂♀\u000d♫☼►◄↕‼¶§▬↨↑↓→\u001b∟↔▲▼";

const kToText = [];
for (let byte = 0; byte < 256; ++byte) {
  if (byte < 0x20) kToText.push(kLow[byte]);
  else if (byte < 0x7f) kToText.push(String.fromCharCode(byte));
  else if (byte === 0x7f) kToText.push("⌂");
  else kToText.push(kHigh[byte - 0x80]);
}
kToText[0] = "";
const kToByte = new Map();
for (let byte = 0x80; byte < 256; ++byte) kToByte.set(kToText[byte], byte);

export const Cp437 = {
  toText(octets) {
    let text = "";
    for (const byte of octets) text += kToText[byte];
    return text;
  },
  // Keys as xterm.js reports them; characters code page 437 has not are
  // left out.
  fromText(text) {
    const bytes = [];
    for (const character of text) {
      const code = character.codePointAt(0);
      if (code < 0x80) bytes.push(code);
      else if (kToByte.has(character)) bytes.push(kToByte.get(character));
    }
    return new Uint8Array(bytes);
  },
};
