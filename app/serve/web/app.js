'use strict';
// The page of `zuvo --serve`: host cards, wake buttons, group filter and live states. Every name is
// put in as text (textContent), never as markup.
(() => {
  const $ = (id) => document.getElementById(id);
  const tokenKey = 'quorvel.token';
  // English until texts.json answers with the language files' texts for this browser.
  let texts = {
    wake: 'Wake', wakeHost: 'Wake %1', wakeGroup: 'Wake group', search: 'Search hosts', group: 'Group',
    allHosts: 'All hosts', token: 'Token', accessToken: 'Access token', use: 'Use',
    tokenHint: 'Make one on the computer that runs Quorvel (zuvo --add-token phone, or Pair a phone in the Options). It stays in this browser only.',
    live: 'live', notLive: 'offline', liveOn: 'Live states: on', liveOff: 'Live states: off',
    pasteToken: 'Paste an access token to see the hosts.',
    tokenRefused: 'The token was not accepted. Paste a token made with zuvo --add-token.',
    readOnly: 'This token may only read; waking needs a full token.',
    tooManyAttempts: 'Too many failed attempts from here; try again in a minute.',
    serverAnswered: 'The server answered %1.', noMatch: 'No host matches.', noHosts: 'The hosts file has no hosts.',
    wakeSent: 'Wake sent to %1.', nobodyToWake: 'Nobody to wake in %1.', unreachable: 'The server cannot be reached.',
    online: 'Online', offline: 'Offline', asleepOnDemand: 'Asleep (wakes on demand)', starting: 'Starting', shuttingDown: 'Shutting down', unknown: 'Unknown',
  };
  const stateKeys = {
    'online': 'online', 'offline': 'offline', 'starting': 'starting', 'shutting-down': 'shuttingDown',
    'unknown': 'unknown',
  };
  // The text of `key` with %1 replaced by `value` (as text: every place puts it in with textContent).
  function t(key, value) {
    const text = texts[key] || key;
    // A function, so that "$&" in a name stays as it is.
    return value === undefined ? text : text.replace('%1', () => value);
  }
  function stateText(state, host) {
    if (state === 'offline' && host && host.onDemand) return t('asleepOnDemand');
    return stateKeys[state] ? t(stateKeys[state]) : state;
  }
  let token = '';
  let hosts = [];
  let stream = null;

  function storeToken(value) {
    token = value;
    try {
      if (value) localStorage.setItem(tokenKey, value); else localStorage.removeItem(tokenKey);
    } catch (e) { /* private mode: the token lasts as long as the page */ }
  }

  // A pairing link carries the token in its fragment, which never reaches a server; it is taken
  // out of the address bar at once.
  function readToken() {
    const match = /(?:^#|&)token=([^&]+)/.exec(location.hash);
    if (match) {
      storeToken(decodeURIComponent(match[1]));
      history.replaceState(null, '', location.pathname + location.search);
      return;
    }
    try { token = localStorage.getItem(tokenKey) || ''; } catch (e) { token = ''; }
  }

  async function api(method, path, signal) {
    const response = await fetch(path, {
      method, signal, cache: 'no-store', headers: { 'Authorization': 'Bearer ' + token },
    });
    return response;
  }

  async function json(response) {
    try { return await response.json(); } catch (e) { return null; }
  }

  function say(text, isError) {
    const message = $('message');
    message.textContent = text;
    message.hidden = !text;
    message.classList.toggle('error', !!isError);
  }

  function showPairing(show) {
    $('pair').hidden = !show;
    if (show) $('token-input').focus();
  }

  function refused(status, body) {
    if (status === 401) {
      showPairing(true);
      say(t('tokenRefused'), true);
    } else if (status === 403) {
      say(t('readOnly'), true);
    } else if (status === 429) {
      say(t('tooManyAttempts'), true);
    } else {
      say((body && body.error) || t('serverAnswered', String(status)), true);
    }
  }

  function matches(host, query, group) {
    if (group && !host.groups.includes(group)) return false;
    if (!query) return true;
    return [host.name, host.ip, host.mac, host.comment].some((t) => (t || '').toLowerCase().includes(query));
  }

  function card(host) {
    const article = document.createElement('article');
    article.className = 'card state-' + host.state;
    article.dataset.name = host.name;
    const title = document.createElement('h2');
    title.textContent = host.name;
    const state = document.createElement('span');
    state.className = 'state';
    state.textContent = stateText(host.state, host);
    if (host.lastDemand) state.title = host.lastDemand.by + ' · ' + host.lastDemand.at;
    title.append(state);
    const details = document.createElement('div');
    details.className = 'details';
    details.textContent = [host.ip, host.mac].filter(Boolean).join(' · ');
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = t('wake');
    button.setAttribute('aria-label', t('wakeHost', host.name));
    button.addEventListener('click', () => wake('hosts', host.name, button));
    article.append(title, button, details);
    if (host.comment) {
      const comment = document.createElement('p');
      comment.className = 'comment';
      comment.textContent = host.comment;
      article.append(comment);
    }
    return article;
  }

  function render() {
    const query = $('search').value.trim().toLowerCase();
    const group = $('group').value;
    const list = $('hosts');
    const shown = hosts.filter((h) => matches(h, query, group)).map(card);
    if (shown.length === 0 && token) {
      const empty = document.createElement('p');
      empty.className = 'empty';
      empty.textContent = hosts.length ? t('noMatch') : t('noHosts');
      shown.push(empty);
    }
    list.replaceChildren(...shown);
    $('wake-group').disabled = !group;
  }

  function fillGroups(groups) {
    const select = $('group');
    const chosen = select.value;
    const options = [new Option(t('allHosts'), '')];
    for (const g of groups) options.push(new Option(g.name, g.name));
    select.replaceChildren(...options);
    select.value = groups.some((g) => g.name === chosen) ? chosen : '';
  }

  async function load() {
    const [hostAnswer, groupAnswer] = await Promise.all([api('GET', '/api/v1/hosts'), api('GET', '/api/v1/groups')]);
    if (!hostAnswer.ok) { refused(hostAnswer.status, await json(hostAnswer)); return false; }
    hosts = (await json(hostAnswer)) || [];
    fillGroups(groupAnswer.ok ? ((await json(groupAnswer)) || []) : []);
    render();
    return true;
  }

  async function wake(kind, name, button) {
    button.disabled = true;
    try {
      const response = await api('POST', '/api/v1/' + kind + '/' + encodeURIComponent(name) + '/wake');
      const body = await json(response);
      if (response.status === 202) {
        say(body.woken.length ? t('wakeSent', body.woken.join(', ')) : t('nobodyToWake', name));
      } else {
        refused(response.status, body);
      }
    } catch (e) {
      say(t('unreachable'), true);
    } finally {
      button.disabled = kind === 'groups' ? !$('group').value : false;
    }
  }

  function setLive(on) {
    const live = $('live');
    live.classList.toggle('on', on);
    live.textContent = on ? t('live') : t('notLive');
    live.title = on ? t('liveOn') : t('liveOff');
  }

  function applyChange(change) {
    let changed = null;
    for (const host of hosts) {
      if (host.name === change.name) {
        host.state = change.state;
        changed = host;
      }
    }
    for (const article of document.querySelectorAll('.card')) {
      if (article.dataset.name !== change.name) continue;
      article.className = 'card state-' + change.state;
      article.querySelector('.state').textContent = stateText(change.state, changed);
    }
  }

  function onEventBlock(block) {
    let event = 'message';
    let data = '';
    for (const line of block.split('\n')) {
      if (line.startsWith('event:')) event = line.slice(6).trim();
      else if (line.startsWith('data:')) data += line.slice(5).trim();
    }
    if (event === 'state' && data) applyChange(JSON.parse(data));
  }

  // The event stream through fetch: EventSource cannot send the Authorization header.
  async function listen() {
    const controller = new AbortController();
    stream = controller;
    let retry = true;
    try {
      const response = await api('GET', '/api/v1/events', controller.signal);
      if (!response.ok || !response.body) {
        retry = response.status !== 401 && response.status !== 403;
        refused(response.status, await json(response));
        return;
      }
      setLive(true);
      // Read after the stream is open, so that no change falls in between.
      await load();
      const reader = response.body.pipeThrough(new TextDecoderStream()).getReader();
      let buffer = '';
      for (;;) {
        const { value, done } = await reader.read();
        if (done) break;
        buffer += value.replace(/\r/g, '');
        let end;
        while ((end = buffer.indexOf('\n\n')) >= 0) {
          onEventBlock(buffer.slice(0, end));
          buffer = buffer.slice(end + 2);
        }
      }
    } catch (e) {
      /* the connection dropped; try again below */
    } finally {
      setLive(false);
      if (retry && stream === controller) setTimeout(listen, 3000);
    }
  }

  function start() {
    if (stream) stream.abort();
    stream = null;
    if (!token) {
      showPairing(true);
      say(t('pasteToken'));
      return;
    }
    showPairing(false);
    say('');
    listen();
  }

  $('token-form').addEventListener('submit', (event) => {
    event.preventDefault();
    storeToken($('token-input').value.trim());
    $('token-input').value = '';
    start();
  });
  $('token-button').addEventListener('click', () => showPairing($('pair').hidden));
  $('search').addEventListener('input', render);
  $('group').addEventListener('change', render);
  $('wake-group').addEventListener('click', (event) => wake('groups', $('group').value, event.currentTarget));

  // The texts of the language files, in the browser's language where the program has a file for it.
  async function loadTexts() {
    try {
      const response = await fetch('texts.json', { cache: 'no-store' });
      if (!response.ok) return;
      const answer = await response.json();
      texts = Object.assign({}, texts, answer.texts);
      if (answer.lang) document.documentElement.lang = answer.lang;
    } catch (e) { /* the English texts stay */ }
    for (const element of document.querySelectorAll('[data-text]')) element.textContent = t(element.dataset.text);
    for (const element of document.querySelectorAll('[data-placeholder]')) {
      element.placeholder = t(element.dataset.placeholder);
    }
    for (const element of document.querySelectorAll('[data-label]')) {
      element.setAttribute('aria-label', t(element.dataset.label));
    }
    const all = $('group').options[0];
    if (all && all.value === '') all.text = t('allHosts');
    setLive($('live').classList.contains('on'));
    render();
  }

  readToken();
  loadTexts().finally(start);
})();
