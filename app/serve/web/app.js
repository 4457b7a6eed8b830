'use strict';
// The page of `zuvo --serve`: host cards, wake buttons, group and state filters, sorting and live
// states. Every name is put in as text (textContent), never as markup. The sort and the state filter
// live in the address's fragment (#sort=state&state=online), so that a bookmark keeps them.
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
    polling: 'Live states are not available now; the list is reloaded every 10 seconds.',
    timeline: 'Timeline', last24h: 'Last 24 hours', last7d: 'Last 7 days', last30d: 'Last 30 days',
    seenNow: 'Seen now', lastSeen: 'Last seen %1', neverSeen: 'Never seen', uptime: '%1 % up',
    noHistory: 'No history yet',
    online: 'Online', offline: 'Offline', asleepOnDemand: 'Asleep (wakes on demand)', starting: 'Starting', shuttingDown: 'Shutting down', unknown: 'Unknown',
    stateFilter: 'State', allStates: 'All states', sort: 'Sort', sortFile: 'File order', sortName: 'Sort by name', sortState: 'Sort by state',
    sortLastSeen: 'Sort by last seen',
  };
  // Sorting by state: the hosts one can use first, those gone last.
  const stateRank = { 'online': 0, 'starting': 1, 'shutting-down': 2, 'offline': 3, 'unknown': 4 };
  const byName = new Intl.Collator(undefined, { numeric: true, sensitivity: 'base' });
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
  // While the server refuses the event stream (all its streams taken, a proxy that holds them back),
  // the list is loaded again every pollMs and the stream asked for again every streamRetryMs.
  const pollMs = 10000;
  const streamRetryMs = 30000;
  let polling = null;
  // The outcome of the last wake of each host (by name), shown beside its button again when the
  // cards are made anew.
  const results = new Map();
  // What the fragment holds besides a pairing link's token: the sort ('' is the file's order) and the state shown.
  let view = { sort: '', state: '' };

  function storeToken(value) {
    token = value;
    try {
      if (value) localStorage.setItem(tokenKey, value); else localStorage.removeItem(tokenKey);
    } catch (e) { /* private mode: the token lasts as long as the page */ }
  }

  function fragment() {
    return new URLSearchParams(location.hash.slice(1));
  }

  // The address keeps the view (nothing when it is the default), never the token.
  function writeFragment() {
    const params = new URLSearchParams();
    if (view.sort) params.set('sort', view.sort);
    if (view.state) params.set('state', view.state);
    const text = params.toString();
    history.replaceState(null, '', location.pathname + location.search + (text ? '#' + text : ''));
  }

  // A pairing link carries the token in its fragment, which never reaches a server; it is taken
  // out of the address bar at once, the rest of the fragment stays.
  function readToken() {
    const params = fragment();
    const value = params.get('token');
    if (value) {
      storeToken(value);
      readView();
      writeFragment();
      return;
    }
    try { token = localStorage.getItem(tokenKey) || ''; } catch (e) { token = ''; }
  }

  function readView() {
    const params = fragment();
    const state = params.get('state') || '';
    view = {
      sort: ['name', 'state', 'lastSeen'].includes(params.get('sort')) ? params.get('sort') : '',
      state: Object.prototype.hasOwnProperty.call(stateKeys, state) ? state : '',
    };
    $('state').value = view.state;
    if (![...$('state').options].some((o) => o.value === view.state)) view.state = '';
  }

  // "Last seen" is offered once the hosts carry it (servers that keep a history).
  function fillSorts() {
    const select = $('sort');
    const known = hosts.some((h) => Object.prototype.hasOwnProperty.call(h, 'lastSeen'));
    const option = select.querySelector('option[value="lastSeen"]');
    if (known && !option) {
      const added = new Option(t('sortLastSeen'), 'lastSeen');
      added.dataset.text = 'sortLastSeen';
      select.append(added);
    } else if (!known && option) {
      option.remove();
    }
    select.value = view.sort;
    if (select.value !== view.sort) select.value = '';
  }

  // The hosts file's order unless a sort is chosen; ties keep it too (sort() is stable).
  function compare(a, b) {
    if (!view.sort) return 0;
    if (view.sort === 'state') {
      const rank = (h) => (h.state in stateRank ? stateRank[h.state] : 5);
      const order = rank(a) - rank(b);
      if (order) return order;
    } else if (view.sort === 'lastSeen') {
      // Newest first; hosts never seen at the end.
      const seen = (h) => (h.lastSeen ? Date.parse(h.lastSeen) || 0 : 0);
      const order = seen(b) - seen(a);
      if (order) return order;
    }
    return byName.compare(a.name, b.name);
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

  function refusal(status, body) {
    if (status === 401) return t('tokenRefused');
    if (status === 403) return t('readOnly');
    if (status === 429) return t('tooManyAttempts');
    return (body && body.error) || t('serverAnswered', String(status));
  }

  function refused(status, body) {
    if (status === 401) showPairing(true);
    say(refusal(status, body), true);
  }

  function showResult(element, result) {
    element.textContent = result ? result.text : '';
    element.hidden = !result;
    element.classList.toggle('error', !!(result && result.isError));
  }

  function matches(host, query, group) {
    if (group && !host.groups.includes(group)) return false;
    if (view.state && host.state !== view.state) return false;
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
    const seen = document.createElement('div');
    seen.className = 'seen';
    seen.textContent = seenText(host);
    const timeline = document.createElement('canvas');
    timeline.className = 'timeline';
    timeline.setAttribute('role', 'img');
    const uptime = document.createElement('span');
    uptime.className = 'uptime';
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = t('wake');
    button.setAttribute('aria-label', t('wakeHost', host.name));
    const result = document.createElement('p');
    result.className = 'result';
    result.setAttribute('role', 'status');
    showResult(result, results.get(host.name));
    button.addEventListener('click', () => wake('hosts', host.name, button, (outcome) => {
      results.set(host.name, outcome);
      showResult(result, outcome);
    }));
    article.append(title, button, details, seen);
    if (host.comment) {
      const comment = document.createElement('p');
      comment.className = 'comment';
      comment.textContent = host.comment;
      article.append(comment);
    }
    article.append(result);
    if ('lastSeen' in host) {
      const line = document.createElement('div');
      line.className = 'history';
      line.append(timeline, uptime);
      article.append(line);
      showHistory(host.name, article);
    }
    return article;
  }

  // "Seen now" while online, else when it was last online, in the browser's words for the time.
  function seenText(host) {
    if (!('lastSeen' in host)) return '';
    if (host.state === 'online') return t('seenNow');
    if (!host.lastSeen) return t('neverSeen');
    const seconds = (Date.parse(host.lastSeen) - Date.now()) / 1000;
    const units = [['day', 86400], ['hour', 3600], ['minute', 60]];
    let said = '';
    try {
      const words = new Intl.RelativeTimeFormat(document.documentElement.lang || undefined, { numeric: 'auto' });
      const [unit, size] = units.find(([, size]) => Math.abs(seconds) >= size) || ['second', 1];
      said = words.format(Math.round(seconds / size), unit);
    } catch (e) {
      said = new Date(host.lastSeen).toLocaleString();
    }
    return t('lastSeen', said);
  }

  const rangeMs = { '24h': 864e5, '7d': 7 * 864e5, '30d': 30 * 864e5 };
  // Each host's history of a range, kept for a minute.
  const histories = new Map();

  async function historyOf(name, range) {
    const key = range + '\n' + name;
    const kept = histories.get(key);
    if (kept && Date.now() - kept.at < 60000) return kept.answer;
    const until = new Date();
    const since = new Date(until.getTime() - rangeMs[range]);
    const response = await api('GET', '/api/v1/hosts/' + encodeURIComponent(name) + '/history?since=' +
      encodeURIComponent(since.toISOString()) + '&until=' + encodeURIComponent(until.toISOString()));
    const answer = response.ok ? await json(response) : null;
    histories.set(key, { at: Date.now(), answer });
    return answer;
  }

  async function showHistory(name, article) {
    const range = $('range').value;
    let answer = null;
    try { answer = await historyOf(name, range); } catch (e) { answer = null; }
    if (!article.isConnected) return;
    drawTimeline(article, answer, range);
  }

  // The states of the range as coloured bands, oldest left; time nobody knew stays empty.
  function drawTimeline(article, answer, range) {
    const canvas = article.querySelector('.timeline');
    const uptime = article.querySelector('.uptime');
    const width = canvas.clientWidth || 240;
    const height = canvas.clientHeight || 14;
    const scale = window.devicePixelRatio || 1;
    canvas.width = Math.round(width * scale);
    canvas.height = Math.round(height * scale);
    const context = canvas.getContext('2d');
    context.scale(scale, scale);
    const style = getComputedStyle(article);
    context.fillStyle = style.getPropertyValue('--line');
    context.fillRect(0, 0, width, height);
    const until = Date.now();
    const since = until - rangeMs[range];
    let known = 0;
    let online = 0;
    for (const interval of (answer && answer.intervals) || []) {
      const from = Math.max(Date.parse(interval.from), since);
      const to = Math.min(interval.to ? Date.parse(interval.to) : until, until);
      if (to <= from || interval.state === 'unknown') continue;
      known += to - from;
      if (interval.state === 'online') online += to - from;
      context.fillStyle = style.getPropertyValue('--' + interval.state) || style.getPropertyValue('--unknown');
      const x = (from - since) / (until - since) * width;
      context.fillRect(x, 0, Math.max(1, (to - from) / (until - since) * width), height);
    }
    const percent = known ? (100 * online / known) : null;
    // Whole numbers without a decimal, and never "100" for a host that was down a moment.
    const whole = percent !== null && (percent === 100 || (Math.abs(percent - Math.round(percent)) < 0.05 && percent < 99.5));
    const shown = percent === null ? '' : whole ? String(Math.round(percent)) : (Math.floor(percent * 10) / 10).toFixed(1);
    uptime.textContent = percent === null ? t('noHistory') : t('uptime', shown);
    canvas.setAttribute('aria-label', t(range === '24h' ? 'last24h' : range === '7d' ? 'last7d' : 'last30d') + ': ' + uptime.textContent);
  }

  function render() {
    const query = $('search').value.trim().toLowerCase();
    const group = $('group').value;
    const list = $('hosts');
    fillSorts();
    const shown = hosts.filter((h) => matches(h, query, group)).sort(compare).map(card);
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

  // The outcome goes to `report`, which shows it beside the button that was pressed.
  async function wake(kind, name, button, report) {
    button.disabled = true;
    try {
      const response = await api('POST', '/api/v1/' + kind + '/' + encodeURIComponent(name) + '/wake');
      const body = await json(response);
      if (response.status === 202) {
        report({ text: body.woken.length ? t('wakeSent', body.woken.join(', ')) : t('nobodyToWake', name) });
      } else {
        report({ text: refusal(response.status, body), isError: true });
        if (response.status === 401) showPairing(true);
      }
    } catch (e) {
      report({ text: t('unreachable'), isError: true });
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
    // A host may now leave the state shown, or move in a list sorted by state.
    if (view.state || view.sort === 'state') {
      render();
      return;
    }
    for (const article of document.querySelectorAll('.card')) {
      if (article.dataset.name !== change.name) continue;
      article.className = 'card state-' + change.state;
      article.querySelector('.state').textContent = stateText(change.state, changed);
      const host = hosts.find((h) => h.name === change.name);
      if (host) article.querySelector('.seen').textContent = seenText(host);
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

  function startPolling() {
    if (!polling) polling = setInterval(load, pollMs);
  }

  function stopPolling() {
    if (!polling) return;
    clearInterval(polling);
    polling = null;
    say('');
  }

  // The event stream through fetch: EventSource cannot send the Authorization header.
  async function listen() {
    const controller = new AbortController();
    stream = controller;
    let retry = true;
    try {
      const response = await api('GET', '/api/v1/events', controller.signal);
      if (response.status === 401 || response.status === 403) {
        retry = false;
        refused(response.status, await json(response));
        return;
      }
      if (!response.ok || !response.body) {
        // The hosts are shown all the same, and kept fresh by asking for them again.
        if (await load()) {
          startPolling();
          say(t('polling'));
        }
        return;
      }
      stopPolling();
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
      if (retry && stream === controller) setTimeout(listen, polling ? streamRetryMs : 3000);
    }
  }

  function start() {
    if (stream) stream.abort();
    stream = null;
    stopPolling();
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
  for (const id of ['state', 'sort']) {
    $(id).addEventListener('change', () => {
      view = { sort: $('sort').value, state: $('state').value };
      writeFragment();
      render();
    });
  }
  // A bookmark opened in this tab, or the fragment edited by hand.
  window.addEventListener('hashchange', () => {
    if (fragment().has('token')) {
      readToken();
      start();
      return;
    }
    readView();
    render();
  });
  $('wake-group').addEventListener('click', (event) => wake('groups', $('group').value, event.currentTarget,
    (outcome) => showResult($('group-result'), outcome)));
  $('range').addEventListener('change', render);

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

  readView();
  readToken();
  loadTexts().finally(start);
})();
