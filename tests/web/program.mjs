// What the browser tests know of the program: the texts of its stored layouts, the words of the
// title bar and the window menu on its page (zh-Hans) and on an English one, and how to wait
// for the program's answer to input, which comes through its queue a moment after the input.
import { readFileSync } from 'node:fs';

export const MAIN = 'FrmMain';
export const PRODUCT = 'FrmProduct';
export const FIRST_TEXT = 'edtProduct';
export const OFFERED_NAME = '数控车床001';
export const MAIN_EDIT = '产品名称：';
export const PRODUCT_EDIT = '请输入产品名称：';
export const GET = '获取产品名称';
export const DONE = '确定';
// The memo's lines, kept once for the tests of every language.
export const MEMO = readFileSync(new URL('../support/memo-lines.txt', import.meta.url), 'utf8')
  .replace(/\n$/, '');
export const WORDS = {
  'zh-Hans': { close: '关闭', maximize: '最大化', restore: '还原', move: '移动', size: '大小' },
  en: { close: 'Close', maximize: 'Maximize', restore: 'Restore', move: 'Move', size: 'Size' },
};
// The page's words once the program has ended: its status, the button that starts it again and
// the tab's title, by the page's language.
export const ENDED = {
  'zh-Hans': { status: 'ProductDemo 已结束。', again: '重新启动', title: 'ProductDemo（已结束）' },
  en: { status: 'ProductDemo has ended.', again: 'Start again', title: 'ProductDemo (ended)' },
};

// Retries check until it holds or timeout ms have passed.
export async function eventually(check, timeout = 3000) {
  const end = Date.now() + timeout;
  for (;;) {
    try {
      return await check();
    } catch (failure) {
      if (Date.now() > end) throw failure;
      await new Promise((r) => setTimeout(r, 20));
    }
  }
}

