// Modal message boxes, as the desktop shows them: a title, an icon, the text (file names wrap
// anywhere), one OK button. The focus goes back where it was once the box is closed.

const icons = { warning: '!', information: 'i', critical: '×', none: '' };
const roles = { warning: 'alertdialog', critical: 'alertdialog', information: 'dialog', none: 'dialog' };
let count = 0;

// A name, or a message that names a file, as the boxes show it: a character that would reorder,
// hide or break it (a control or format character, a line or paragraph separator) shows as its
// code, such as <U+202E>, as on the desktop, so that two names never look alike.
export function shownText(text) {
  return text.replace(/[\p{Cc}\p{Cf}\p{Zl}\p{Zp}]/gu,
    (c) => `<U+${c.codePointAt(0).toString(16).toUpperCase().padStart(4, '0')}>`);
}

// Shows the box and resolves once it is closed. `icon` is "warning", "information", "critical"
// or "none"; `details` is a second paragraph (a file's name and format), if any.
export function showBox({ title, text, details = '', icon = 'none' }) {
  const returnTo = document.activeElement;
  const box = document.createElement('dialog');
  const id = `box${++count}`;
  box.className = 'box';
  box.setAttribute('role', roles[icon]);
  box.setAttribute('aria-labelledby', `${id}-title`);
  box.setAttribute('aria-describedby', `${id}-text`);

  const bar = document.createElement('div');
  bar.className = 'title-bar';
  bar.id = `${id}-title`;
  bar.textContent = title;
  const body = document.createElement('div');
  body.className = 'box-body';
  if (icon !== 'none') {
    const mark = document.createElement('span');
    mark.className = `box-icon box-icon-${icon}`;
    mark.setAttribute('aria-hidden', 'true');
    mark.textContent = icons[icon];
    body.append(mark);
  }
  const words = document.createElement('div');
  words.className = 'box-text';
  words.id = `${id}-text`;
  for (const paragraph of [text, details].filter(Boolean)) {
    const p = document.createElement('p');
    p.textContent = paragraph;
    words.append(p);
  }
  body.append(words);
  const ok = document.createElement('button');
  ok.type = 'button';
  ok.className = 'box-ok';
  ok.textContent = 'OK';
  const buttons = document.createElement('div');
  buttons.className = 'box-buttons';
  buttons.append(ok);
  box.append(bar, body, buttons);
  document.body.append(box);

  return new Promise((resolve) => {
    ok.addEventListener('click', () => box.close());
    // OK is the box's default button, as in a desktop message box: Enter takes it wherever the
    // focus is in the box (Escape closes it by itself).
    box.addEventListener('keydown', (event) => {
      if (event.key === 'Enter' && !event.repeat) {
        event.preventDefault();
        box.close();
      }
    });
    box.addEventListener('close', () => {
      box.remove();
      if (returnTo && returnTo.isConnected) returnTo.focus();
      resolve();
    });
    box.showModal();
    ok.focus();
  });
}
