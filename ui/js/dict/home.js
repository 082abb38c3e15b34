// Keys home.*, steam.*, signal.*, unsupported.*: the Home view (the hero,
// the cards, the status and the message line), the Steam buttons, the words
// for the signals a game ends by, and the banner of a system that cannot
// build the game (Home and the Install tab).

export const en = {
  'home.notInstalled': 'The game is not installed yet',
  'home.notInstalledHint':
    'The launcher builds it for this computer from your own copy of the game. It takes a while once; your copy is not changed.',
  'home.goInstall': 'Install the game',
  'home.installing': 'Installing the game…',
  'home.showProgress': 'Show the progress',
  'home.play': 'Play',
  'home.stop': 'Stop',
  'home.running': 'Running',
  'home.version': 'Version',
  'home.builtAt': 'Built',
  'home.devTree': 'development checkout',
  'home.lastSave': 'Last save',
  'home.noSave': 'No save yet',
  'home.openSaves': 'Open the saves folder',
  'home.openLog': 'Show the log file',
  'home.exited': 'The game closed (code {code}).',
  'home.started': 'The game is running.',
  'home.backedUp': ' Saves backed up first ({label}).',
  'home.backupFailed': ' The saves backup before playing failed: {e}',
  'home.manageSaves': 'Manage saves',
  'home.startedDiag': 'The game is running in debug mode.',
  'home.quick': 'Quick settings',
  'home.allGraphics': 'All graphics settings',
  'home.status': 'Status',
  'home.viewLog': 'Game log',
  'home.shortcut': 'Play shortcut on the Desktop',
  'home.shortcutHint':
    'Puts "Play Vesperun" on the Desktop: double-click it to open this app and start the game at once with your ' +
    'settings (the same as Play here, save backup included).',
  'home.shortcutDone':
    'Made {path}. Double-click it to start the game straight away (if this app is already open it only comes to the front).',
  'home.shortcutFailed': 'Could not make the shortcut: {e}',
  'home.shortcutLinux': 'Play shortcut on the desktop',
  'home.shortcutHintLinux':
    'Puts "Play Vesperun" on your desktop: open it to start this app and the game at once with your settings (the ' +
    'same as Play here, save backup included).',
  'home.reportLead':
    'Something looks or sounds wrong? Play in debug mode, capture the frame, and get one .zip with the log, the ' +
    "frames and this computer's details to attach to an issue.",
  'home.reportGo': 'Open debug mode',
  'home.st.state': 'Game',
  'home.st.installed': 'Installed',
  'home.st.dev': 'Installed (development checkout)',
  'home.st.notInstalled': 'Not installed',
  'home.st.version': 'Version',
  'home.st.built': 'Built',
  'home.st.port': 'Port',
  'home.st.folder': 'Folder',
  'home.st.running': 'Running',
  'home.st.diag': 'Running (debug mode)',
  'home.st.rebuilding': 'Rebuilding…',

  'unsupported.title': 'This system cannot build or play the game yet',
  'unsupported.body':
    'The port is made for macOS on Apple silicon. Your settings and saves are still here, but Install and Play stay off.',

  'steam.add': 'Add to Steam',
  'steam.remove': 'Remove from Steam',
  'steam.hint': 'Adds Vesperun to Steam as a non-Steam game, with cover art from your copy, so it starts from your library or Big Picture.',
  'steam.removeHint': 'Takes the Vesperun entry and its art out of Steam. Nothing else is touched.',
  'steam.confirmAdd':
    'Add Vesperun to Steam as a non-Steam game?\n\n' +
    'It shows up in the library of every Steam account on this Mac, with cover art made from your own copy, and ' +
    'starts from Steam or Big Picture: Steam opens this launcher, which starts the game with your settings and ' +
    'closes again when you quit the game.\n\n' +
    'Remove from Steam takes the entry and its art out again and touches nothing else.',
  'steam.confirmAddLinux':
    'Add Vesperun to Steam as a non-Steam game?\n\n' +
    'It shows up in the library of every Steam account on this computer, with cover art made from your own copy, and ' +
    'starts from Steam or Big Picture: Steam opens this launcher, which starts the game with your settings and ' +
    'closes again when you quit the game.\n\n' +
    'Remove from Steam takes the entry and its art out again and touches nothing else.',
  'steam.quitAsk':
    'Steam is open, and it rewrites its list of games when it closes. Quit Steam now and continue?',
  'steam.quit': 'Quit Steam',
  'steam.quitting': 'Waiting for Steam to close…',
  'steam.quitFailed': 'Steam did not close. Quit it (Steam > Quit Steam) and try again.',
  'steam.running':
    'Steam is open: quit it first (it rewrites its list of games when it closes), then try again.',
  'steam.noArt': "(Without cover art: your copy's ICON0.PNG was not found.)",
  'steam.removed': 'Removed from Steam, with its art.',
  'steam.notThere': 'Vesperun was not in Steam.',
  'steam.failed': 'Steam: {e}',
  'steam.accounts': 'Steam accounts',
  'steam.confirmAddChosen':
    'Add Vesperun to Steam as a non-Steam game, for the accounts you ticked ({names})?\n\n' +
    'It shows up in their library with cover art made from your own copy, and starts from Steam or Big Picture: ' +
    'Steam opens this launcher, which starts the game with your settings and closes again when you quit the game.\n\n' +
    'Remove from Steam takes the entry and its art out again and touches nothing else.',
  'steam.kept': 'Your own pictures were left as they are: {files}.',
  'steam.keptFile': '{file} (account {account})',

  'home.stopped': 'The game was stopped.',
  'home.crashed': 'The game crashed ({signal}).',
  'home.crashHint': 'Debug mode (Advanced) records a report of the next run: play there to see what went wrong.',
  'home.crashHintDebug': 'Its debug report is under Debug mode (Advanced).',
  'home.showLog': 'Show the game log',
  'signal.SIGSEGV': 'segmentation fault',
  'signal.SIGBUS': 'bus error',
  'signal.SIGABRT': 'aborted',
  'signal.SIGILL': 'illegal instruction',
  'signal.SIGFPE': 'arithmetic error',
  'signal.SIGTRAP': 'trap',
  'signal.SIGSYS': 'bad system call',
  'signal.SIGKILL': 'killed',
  'signal.SIGTERM': 'terminated',
  'signal.SIGINT': 'interrupted',
  'signal.SIGHUP': 'hang-up',
  'signal.SIGQUIT': 'quit',
  'signal.SIGPIPE': 'broken pipe',
  'signal.number': 'signal {n}',
  'signal.unknown': 'a signal',
  'home.st.titleId': 'Title ID',
  'home.openDebug': 'Debug mode',
  'steam.added.one': 'Added to Steam ({n} account). Open Steam: Vesperun is in your library, and in Big Picture it starts with the controller.',
  'steam.added.other': 'Added to Steam ({n} accounts). Open Steam: Vesperun is in your library, and in Big Picture it starts with the controller.',

  'unsupported.follow': 'Follow the project',
};

export const ptBR = {
  'home.notInstalled': 'O jogo ainda não está instalado',
  'home.notInstalledHint':
    'O launcher monta o jogo para este computador a partir da sua própria cópia. Leva um tempo, uma vez só; a sua cópia não é alterada.',
  'home.goInstall': 'Instalar o jogo',
  'home.installing': 'Instalando o jogo…',
  'home.showProgress': 'Ver o andamento',
  'home.play': 'Jogar',
  'home.stop': 'Parar',
  'home.running': 'Em execução',
  'home.version': 'Versão',
  'home.builtAt': 'Compilado em',
  'home.devTree': 'checkout de desenvolvimento',
  'home.lastSave': 'Último save',
  'home.noSave': 'Nenhum save ainda',
  'home.openSaves': 'Abrir a pasta dos saves',
  'home.openLog': 'Mostrar o arquivo de log',
  'home.exited': 'O jogo fechou (código {code}).',
  'home.started': 'O jogo está rodando.',
  'home.backedUp': ' Backup dos saves feito antes ({label}).',
  'home.backupFailed': ' O backup dos saves antes de jogar falhou: {e}',
  'home.manageSaves': 'Gerenciar saves',
  'home.startedDiag': 'O jogo está rodando em modo de depuração.',
  'home.quick': 'Ajustes rápidos',
  'home.allGraphics': 'Todos os ajustes de gráficos',
  'home.status': 'Estado',
  'home.viewLog': 'Log do jogo',
  'home.shortcut': 'Atalho de Jogar na Mesa',
  'home.shortcutHint':
    'Põe "Play Vesperun" na Mesa: um duplo clique abre este app e já começa o jogo com os seus ajustes (igual ao ' +
    'Jogar daqui, com o backup dos saves).',
  'home.shortcutDone':
    'Criado em {path}. Um duplo clique começa o jogo direto (se este app já estiver aberto, ele só vem para a frente).',
  'home.shortcutFailed': 'Não deu para criar o atalho: {e}',
  'home.shortcutLinux': 'Atalho de Jogar na área de trabalho',
  'home.shortcutHintLinux':
    'Põe "Play Vesperun" na sua área de trabalho: abrir o atalho inicia este app e já começa o jogo com os seus ' +
    'ajustes (igual ao Jogar daqui, com o backup dos saves).',
  'home.reportLead':
    'Algo parece ou soa errado? Jogue em modo de depuração, capture o quadro e receba um .zip com o log, os ' +
    'quadros e os dados deste computador para anexar a um relato.',
  'home.reportGo': 'Abrir o modo de depuração',
  'home.st.state': 'Jogo',
  'home.st.installed': 'Instalado',
  'home.st.dev': 'Instalado (checkout de desenvolvimento)',
  'home.st.notInstalled': 'Não instalado',
  'home.st.version': 'Versão',
  'home.st.built': 'Compilado',
  'home.st.port': 'Port',
  'home.st.folder': 'Pasta',
  'home.st.running': 'Em execução',
  'home.st.diag': 'Em execução (modo de depuração)',
  'home.st.rebuilding': 'Recompilando…',

  'unsupported.title': 'Este sistema ainda não compila nem roda o jogo',
  'unsupported.body':
    'O port é feito para macOS em Apple silicon. Os seus ajustes e saves continuam aqui, mas Instalar e Jogar ficam desligados.',

  'steam.add': 'Adicionar à Steam',
  'steam.remove': 'Remover da Steam',
  'steam.hint':
    'Adiciona o Vesperun à Steam como jogo não Steam, com capas feitas da sua cópia, para abrir pela biblioteca ou pelo Big Picture.',
  'steam.removeHint': 'Tira a entrada do Vesperun e a arte dela da Steam. Nada mais é mexido.',
  'steam.confirmAdd':
    'Adicionar o Vesperun à Steam como jogo não Steam?\n\n' +
    'Ele aparece na biblioteca de todas as contas Steam deste Mac, com capas feitas da sua própria cópia, e abre ' +
    'pela Steam ou pelo Big Picture: a Steam abre este launcher, que começa o jogo com os seus ajustes e fecha de ' +
    'novo quando você sai do jogo.\n\n' +
    'Remover da Steam tira a entrada e a arte de novo e não mexe em mais nada.',
  'steam.confirmAddLinux':
    'Adicionar o Vesperun à Steam como jogo não Steam?\n\n' +
    'Ele aparece na biblioteca de todas as contas Steam deste computador, com capas feitas da sua própria cópia, e abre ' +
    'pela Steam ou pelo Big Picture: a Steam abre este launcher, que começa o jogo com os seus ajustes e fecha de ' +
    'novo quando você sai do jogo.\n\n' +
    'Remover da Steam tira a entrada e a arte de novo e não mexe em mais nada.',
  'steam.quitAsk':
    'A Steam está aberta, e ela reescreve a lista de jogos quando fecha. Fechar a Steam agora e continuar?',
  'steam.quit': 'Fechar a Steam',
  'steam.quitting': 'Esperando a Steam fechar…',
  'steam.quitFailed': 'A Steam não fechou. Feche-a (Steam > Sair da Steam) e tente de novo.',
  'steam.running':
    'A Steam está aberta: feche-a primeiro (ela reescreve a lista de jogos quando fecha) e tente de novo.',
  'steam.noArt': '(Sem capas: o ICON0.PNG da sua cópia não foi encontrado.)',
  'steam.removed': 'Removido da Steam, com a arte.',
  'steam.notThere': 'O Vesperun não estava na Steam.',
  'steam.failed': 'Steam: {e}',
  'steam.accounts': 'Contas Steam',
  'steam.confirmAddChosen':
    'Adicionar o Vesperun à Steam como jogo não Steam, nas contas que você marcou ({names})?\n\n' +
    'Ele aparece na biblioteca delas com capas feitas da sua própria cópia, e abre pela Steam ou pelo Big Picture: ' +
    'a Steam abre este launcher, que começa o jogo com os seus ajustes e fecha de novo quando você sai do jogo.\n\n' +
    'Remover da Steam tira a entrada e a arte de novo e não mexe em mais nada.',
  'steam.kept': 'As suas próprias imagens ficaram como estavam: {files}.',
  'steam.keptFile': '{file} (conta {account})',

  'home.stopped': 'O jogo foi encerrado.',
  'home.crashed': 'O jogo teve uma falha e fechou ({signal}).',
  'home.crashHint': 'O modo de depuração (Avançado) grava um relatório da próxima partida: jogue por lá para ver o que deu errado.',
  'home.crashHintDebug': 'O relatório de depuração está em Modo de depuração (Avançado).',
  'home.showLog': 'Mostrar o log do jogo',
  'signal.SIGSEGV': 'falha de segmentação',
  'signal.SIGBUS': 'erro de barramento',
  'signal.SIGABRT': 'abortado',
  'signal.SIGILL': 'instrução ilegal',
  'signal.SIGFPE': 'erro aritmético',
  'signal.SIGTRAP': 'interrupção de depuração',
  'signal.SIGSYS': 'chamada de sistema inválida',
  'signal.SIGKILL': 'encerrado à força',
  'signal.SIGTERM': 'terminado',
  'signal.SIGINT': 'interrompido',
  'signal.SIGHUP': 'terminal desligado',
  'signal.SIGQUIT': 'saída forçada',
  'signal.SIGPIPE': 'canal quebrado',
  'signal.number': 'sinal {n}',
  'signal.unknown': 'um sinal',
  'home.st.titleId': 'ID do título',
  'home.openDebug': 'Modo de depuração',
  'steam.added.one': 'Adicionado à Steam ({n} conta). Abra a Steam: o Vesperun está na sua biblioteca, e no Big Picture ele abre com o controle.',
  'steam.added.other': 'Adicionado à Steam ({n} contas). Abra a Steam: o Vesperun está na sua biblioteca, e no Big Picture ele abre com o controle.',

  'unsupported.follow': 'Acompanhar o projeto',
};
