// What the reader waits for: keys (as xterm bytes) and changes of the
// window's rows, and its waits, which go back to the browser as promises.
'use strict';

const QuireInput = (() => {
  function create() {
    const keys = [];          // Each key as its xterm bytes.
    let resizedTo = null;     // Rows not yet taken by the reader.
    let waiter = null;        // The reader's wait: {resolve, keys, timer}.
    let idleNow = false;      // Waiting for a key with everything drawn.
    let idleWaiters = [];
    let ended = false;
    let onFirstWait = null;

    function settleIdle() {
      if (idleNow || ended) {
        const waiting = idleWaiters;
        idleWaiters = [];
        waiting.forEach((resolve) => resolve());
      }
    }

    function wake() {
      if (waiter === null) {
        return;
      }
      if (resizedTo === null && !(waiter.keys && keys.length > 0)) {
        return;
      }
      const {resolve, timer} = waiter;
      waiter = null;
      idleNow = false;
      clearTimeout(timer);
      resolve(1);
    }

    return {
      queueKey(bytes) {
        if (!ended) {
          keys.push(bytes);
          wake();
        }
      },
      resized(rows) {
        resizedTo = rows;
        wake();
      },
      // Waits up to timeoutMs (-1: for ever) for a key (when forKeys) or a
      // resize; 1 when one is there.
      wait(timeoutMs, forKeys) {
        if (resizedTo !== null || (forKeys && keys.length > 0)) {
          return Promise.resolve(1);
        }
        return new Promise((resolve) => {
          waiter = {resolve, keys: forKeys, timer: undefined};
          if (timeoutMs >= 0) {
            waiter.timer = setTimeout(() => {
              waiter = null;
              resolve(0);
            }, timeoutMs);
          } else if (forKeys) {
            if (onFirstWait !== null) {
              const first = onFirstWait;
              onFirstWait = null;
              first();
            }
            idleNow = true;
            settleIdle();
          }
        });
      },
      takeKey(buffer) {
        if (keys.length === 0) {
          return 0;
        }
        const bytes = keys.shift();
        const length = Math.min(bytes.length, buffer.length);
        for (let i = 0; i < length; ++i) {
          buffer[i] = bytes.charCodeAt(i);
        }
        return length;
      },
      takeResize() {
        const rows = resizedTo;
        resizedTo = null;
        return rows === null ? 0 : rows;
      },
      // A promise that resolves when the reader waits for a key with
      // everything drawn, or has ended.
      idle() {
        return new Promise((resolve) => {
          idleWaiters.push(resolve);
          settleIdle();
        });
      },
      // Runs `first` when the reader first waits for a key.
      whenFirstWaiting(first) {
        onFirstWait = first;
      },
      end() {
        ended = true;
        settleIdle();
      },
      ended: () => ended,
    };
  }

  return Object.freeze({create});
})();
