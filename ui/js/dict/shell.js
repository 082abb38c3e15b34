// Keys nav.*, app.*, ui.*, page.*, tab.*, kept.*, chooser.*: the page's
// frame: sidebar, view headers, Advanced tabs, autosave, the notice of a file
// kept aside, and the page's own yes/no box and folder chooser.

export const en = {
  'nav.home': 'Home',
  'nav.graphics': 'Graphics',
  'nav.performance': 'Performance',
  'nav.game': 'Game',
  'nav.controls': 'Controls',
  'nav.advanced': 'Advanced',

  'kept.title': 'A file the launcher could not read was kept',
  'kept.body': '{file} could not be read, so it was kept as {kept} before your changes were saved. Nothing you wrote in it is lost.',
  'kept.show': 'Show the file',
  'kept.dismiss': 'OK',

  'app.skip': 'Skip to the content',
  'app.lang': 'App language',

  'ui.autosave': 'Saved automatically',
  'ui.autosaveHint': 'Every change is saved at once and applies the next time the game starts.',
  'ui.appliesNext': 'Applies on the next Play',

  'ui.yes': 'Yes',
  'ui.no': 'No',
  'chooser.title': 'Choose a folder',
  'chooser.known': 'Folders the launcher knows',
  'chooser.none': 'No folder known yet: browse to it.',
  'chooser.current': 'Chosen now',
  'chooser.rpcs3': 'Found in RPCS3',
  'chooser.defaultInstall': 'Default install folder',
  'chooser.browse': 'Browse folders…',
  'chooser.up': 'Up one folder',
  'chooser.pick': 'Choose this folder',
  'chooser.back': 'Back',
  'chooser.empty': 'No folders in here.',
  'chooser.fileTitle': 'Choose a file',
  'chooser.noFiles': 'No folder and no file of this kind here.',
  'chooser.saveTitle': 'Save as',
  'chooser.name': 'File name',
  'chooser.save': 'Save here',
  'chooser.nameEmpty': 'Type a name for the file.',
  'chooser.nameSlash': 'A file name cannot hold a /.',
  'chooser.nameDot': 'A file name cannot begin with a dot.',
  'chooser.nameFolder': 'A folder named {name} is already here: choose another name.',
  'chooser.replaceTitle': 'Replace the file?',
  'chooser.replace': '{name} is already in this folder. Replace it?',

  'page.graphics': "Window, resolution and screen, image filters and colour, and the game's icon.",
  'page.performance': 'Work moved to the GPU, rendering fixes and frame pacing.',
  'page.game': 'Language, audio, where the game is installed, and your saves.',
  'page.advanced':
    "Installing and rebuilding the game, updates, the game's log, problem reports and extra variables. " +
    'In the game, F1 (fn+F1), Cmd+, or L3+R3 on a controller opens the in-game menu.',
  'page.advanced@linux':
    "Installing and rebuilding the game, updates, the game's log, problem reports and extra variables. " +
    'In the game, F1, Ctrl+, or L3+R3 on a controller opens the in-game menu.',

  'tab.install': 'Install / rebuild',
  'tab.log': 'Game log',
  'tab.env': 'Environment',
};

export const ptBR = {
  'nav.home': 'Início',
  'nav.graphics': 'Gráficos',
  'nav.performance': 'Desempenho',
  'nav.game': 'Jogo',
  'nav.controls': 'Controles',
  'nav.advanced': 'Avançado',

  'kept.title': 'Um arquivo que o launcher não conseguiu ler foi guardado',
  'kept.body': '{file} não pôde ser lido, então foi guardado como {kept} antes de suas mudanças serem salvas. Nada do que você escreveu nele foi perdido.',
  'kept.show': 'Mostrar o arquivo',
  'kept.dismiss': 'OK',

  'app.skip': 'Pular para o conteúdo',
  'app.lang': 'Idioma do app',

  'ui.autosave': 'Salvo automaticamente',
  'ui.autosaveHint': 'Cada mudança é salva na hora e vale na próxima vez que o jogo abrir.',
  'ui.appliesNext': 'Vale no próximo Jogar',

  'ui.yes': 'Sim',
  'ui.no': 'Não',
  'chooser.title': 'Escolha uma pasta',
  'chooser.known': 'Pastas que o launcher conhece',
  'chooser.none': 'Nenhuma pasta conhecida ainda: navegue até ela.',
  'chooser.current': 'Escolhida agora',
  'chooser.rpcs3': 'Encontrada no RPCS3',
  'chooser.defaultInstall': 'Pasta de instalação padrão',
  'chooser.browse': 'Navegar pelas pastas…',
  'chooser.up': 'Subir uma pasta',
  'chooser.pick': 'Escolher esta pasta',
  'chooser.back': 'Voltar',
  'chooser.empty': 'Nenhuma pasta aqui.',
  'chooser.fileTitle': 'Escolha um arquivo',
  'chooser.noFiles': 'Nenhuma pasta e nenhum arquivo deste tipo aqui.',
  'chooser.saveTitle': 'Salvar como',
  'chooser.name': 'Nome do arquivo',
  'chooser.save': 'Salvar aqui',
  'chooser.nameEmpty': 'Digite um nome para o arquivo.',
  'chooser.nameSlash': 'Um nome de arquivo não pode conter /.',
  'chooser.nameDot': 'Um nome de arquivo não pode começar com ponto.',
  'chooser.nameFolder': 'Já existe aqui uma pasta chamada {name}: escolha outro nome.',
  'chooser.replaceTitle': 'Substituir o arquivo?',
  'chooser.replace': '{name} já existe nesta pasta. Substituí-lo?',

  'page.graphics': 'Janela, resolução e tela, filtros de imagem e cor, e o ícone do jogo.',
  'page.performance': 'Trabalho levado para a GPU, correções de renderização e ritmo dos quadros.',
  'page.game': 'Idioma, áudio, onde o jogo está instalado e os seus saves.',
  'page.advanced':
    'Instalar e recompilar o jogo, atualizações, o log do jogo, relatórios de problemas e variáveis extras. ' +
    'No jogo, F1 (fn+F1), Cmd+, ou L3+R3 no controle abre o menu do jogo.',
  'page.advanced@linux':
    'Instalar e recompilar o jogo, atualizações, o log do jogo, relatórios de problemas e variáveis extras. ' +
    'No jogo, F1, Ctrl+, ou L3+R3 no controle abre o menu do jogo.',

  'tab.install': 'Instalar / recompilar',
  'tab.log': 'Log do jogo',
  'tab.env': 'Ambiente',
};
